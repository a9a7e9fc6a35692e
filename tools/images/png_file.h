// PNG files of the art's pictures, for the image generator and the tests.
#pragma once

#include <string>

#include "art/art.h"

namespace zorvel::images {

// Both give false on failure, with `error` telling why.
bool WritePng(const std::string& path, const art::Picture& picture, std::string& error);
bool ReadPng(const std::string& path, art::Picture& picture, std::string& error);

}  // namespace zorvel::images
