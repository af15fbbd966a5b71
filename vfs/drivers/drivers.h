/*
 * Declares the pack-format factories, which share one signature so that DRIVER_TABLE can hold them
 * as function pointers; the caller owns the returned format. Probe order follows the table's rows,
 * not these declarations.
 */
#pragma once

#include "vfs/pack_format.h"

#include <memory>

std::unique_ptr<PackFormat> CreateKeyBifDriver();
std::unique_ptr<PackFormat> CreateBsaDriver();
std::unique_ptr<PackFormat> CreateBspLumpDriver();
std::unique_ptr<PackFormat> CreateG3PakDriver();
std::unique_ptr<PackFormat> CreateGcfDriver();
std::unique_ptr<PackFormat> CreateGmaDriver();
std::unique_ptr<PackFormat> CreateQuakePakDriver();
std::unique_ptr<PackFormat> CreateTpkDriver();
std::unique_ptr<PackFormat> CreateValveVpkDriver();
std::unique_ptr<PackFormat> CreateVpkDriver();
std::unique_ptr<PackFormat> CreateDoomWadDriver();
std::unique_ptr<PackFormat> CreateWad3Driver();
std::unique_ptr<PackFormat> CreateZipDriver();
