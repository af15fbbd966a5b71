/*
 * Declares one factory per archive driver, each giving its caller sole ownership of a driver
 * behind the common ArchiveDriver interface.
 */
#pragma once

#include "vfs/archive_driver.h"

#include <memory>

std::unique_ptr<ArchiveDriver> CreateKeyBifDriver();
std::unique_ptr<ArchiveDriver> CreateBsaDriver();
std::unique_ptr<ArchiveDriver> CreateBspLumpDriver();
std::unique_ptr<ArchiveDriver> CreateG3PakDriver();
std::unique_ptr<ArchiveDriver> CreateGcfDriver();
std::unique_ptr<ArchiveDriver> CreateTpkDriver();
std::unique_ptr<ArchiveDriver> CreateVpkDriver();
std::unique_ptr<ArchiveDriver> CreateZipDriver();
