// A host directory of its own for each test, removed with everything in it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dz::test {

class TempDir {
 public:
  TempDir() {
    // Eight characters spell themselves in DOS; a longer name would get an alias whose
    // number depends on the other directories that tests running at the same time make.
    std::string pattern = (std::filesystem::temp_directory_path() / "dzXXXXXX").string();
    path_ = mkdtemp(pattern.data());
    // Other users must reach it, for the tests that drop root's privileges.
    chmod(path_.c_str(), 0755);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  std::string mkdir(const std::string& name) const {
    std::filesystem::create_directories(*this / name);
    return *this / name;
  }
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(*this / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return *this / name;
  }

 private:
  std::string path_;
};

inline std::vector<std::uint8_t> readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string textOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the test body in the process's working directory set to `dir`, with PWD as given.
class WorkingDirectory {
 public:
  WorkingDirectory(const std::string& dir, const std::string& pwd) {
    saved_ = std::filesystem::current_path().string();
    const char* old = std::getenv("PWD");
    savedPwd_ = old ? old : "";
    std::filesystem::current_path(dir);
    setenv("PWD", pwd.c_str(), 1);
  }
  ~WorkingDirectory() {
    std::filesystem::current_path(saved_);
    setenv("PWD", savedPwd_.c_str(), 1);
  }

 private:
  std::string saved_;
  std::string savedPwd_;
};

}  // namespace dz::test
