// Texts in files of the data folder; see FileKeep.h.
#include "backends/desktop/FileKeep.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tp {

namespace {

std::string ErrorText(int err) {
  return std::strerror(err);
}

// Writes all of text to fd; false with errno set when it could not.
bool WriteAll(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The lock another copy of the game may hold; never waited for.
bool Lock(int fd, std::string& error) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  error = errno == EWOULDBLOCK ? "another copy of the game holds it" : ErrorText(errno);
  return false;
}

}  // namespace

FileKeep::~FileKeep() {
  Close();
}

void FileKeep::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string FileKeep::Name() const {
  const size_t slash = path_.rfind('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

TextKeep::ReadResult FileKeep::Read(size_t maxBytes) {
  ReadResult r;
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) r.error = ErrorText(errno);
    return r;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    r.error = fstat(fd, &st) != 0 ? ErrorText(errno) : "not a file";
    ::close(fd);
    return r;
  }
  r.exists = true;
  r.size = static_cast<uint64_t>(st.st_size);
  // The lines ended in the part left out are counted, not kept.
  const uint64_t skip = r.size > maxBytes ? r.size - maxBytes : 0;
  char buf[65536];
  uint64_t at = 0;
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      r.error = ErrorText(errno);
      break;
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i, ++at) {
      if (at < skip)
        r.cutLines += buf[i] == '\n';
      else
        r.text += buf[i];
    }
  }
  // A file that grew while it was read is taken as far as it was read.
  r.size = std::max<uint64_t>(at, r.text.size());
  ::close(fd);
  return r;
}

bool FileKeep::Append(std::string_view text, std::string& error) {
  for (int attempt = 0;; ++attempt) {
    if (fd_ < 0) {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
      if (fd_ < 0) {
        error = ErrorText(errno);
        return false;
      }
    }
    if (!Lock(fd_, error)) return false;
    // Another copy's rewrite put a new file in place: the line goes to that one, not to the
    // old one nobody reads any more.
    struct stat mine {
    }, named{};
    if (fstat(fd_, &mine) == 0 && ::stat(path_.c_str(), &named) == 0 &&
        mine.st_ino == named.st_ino && mine.st_dev == named.st_dev)
      break;
    flock(fd_, LOCK_UN);
    Close();
    if (attempt == 1) {
      error = "it keeps being replaced";
      return false;
    }
  }
  struct stat st {};
  bool ok = fstat(fd_, &st) == 0;
  if (ok && !WriteAll(fd_, text)) {
    error = ErrorText(errno);
    // What landed of the text is cut off again, so the file ends with a whole line.
    if (ftruncate(fd_, st.st_size) != 0) error += ", and what landed could not be cut back";
    ok = false;
  } else if (!ok) {
    error = ErrorText(errno);
  }
  flock(fd_, LOCK_UN);
  if (!ok) Close();  // the next write opens the file anew
  return ok;
}

bool FileKeep::Replace(std::string_view text, std::string& error) {
  if (::access(path_.c_str(), W_OK) != 0 && errno != ENOENT) {
    error = ErrorText(errno);
    return false;
  }
  // The old file's lock is taken, as an append takes it, so that no copy's line lands in the
  // file this one is putting aside.
  const int old = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (old >= 0 && !Lock(old, error)) {
    ::close(old);
    return false;
  }
  const std::string temp = path_ + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = ErrorText(errno);
    if (old >= 0) ::close(old);
    return false;
  }
  bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  if (!ok) error = ErrorText(errno);
  ::close(fd);
  if (ok && ::rename(temp.c_str(), path_.c_str()) != 0) {
    error = ErrorText(errno);
    ok = false;
  }
  if (!ok) ::unlink(temp.c_str());
  if (old >= 0) ::close(old);  // and its lock with it
  Close();                     // the old file, if one was open, is gone: appends go to the new one
  return ok;
}

void FileKeep::KeepAside(std::string_view text) {
  const std::string aside = path_ + ".damaged";
  const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  WriteAll(fd, text);
  ::close(fd);
}

}  // namespace tp
