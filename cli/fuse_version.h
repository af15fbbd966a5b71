#pragma once

// The FUSE 3 interface the mount is written against, set before any FUSE header.
#define FUSE_USE_VERSION 312
