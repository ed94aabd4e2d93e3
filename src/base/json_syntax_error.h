// The German texts of RapidJSON's syntax faults, in which every reader of
// JSON reports them. Pure function, thread-safe.
#pragma once
#include <rapidjson/error/error.h>

#include <cstddef>
#include <string>

namespace korvane {

// A German description of a syntax fault at a byte offset.
std::string DescribeParseError(rapidjson::ParseErrorCode code, size_t offset);

}  // namespace korvane
