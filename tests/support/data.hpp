// The known-answer data files of tests/data, for the test programs (the
// fuzz targets read their corpora instead): a file that cannot be read is a
// test failure.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace morbex::test {

/// The JSON document of tests/data/`name`; an empty array, after a failed
/// expectation, when the file cannot be opened.
inline nlohmann::json Load(std::string_view name) {
  const std::string path = std::string(MORBEX_TEST_DATA) + "/" + std::string(name);
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "cannot open " << path;
  if (!in) return nlohmann::json::array();
  return nlohmann::json::parse(in);
}

}  // namespace morbex::test
