#pragma once

#include <string>

// A fresh directory under /tmp, removed with everything in it when the
// object goes away.
class TempDir
{
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

  private:
    std::string path_;
};

// Whole content of a file ("" when it cannot be read); bytes as stored.
std::string ReadFileBytes(const std::string& path);
// Writes the bytes, replacing the file; false on failure.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
