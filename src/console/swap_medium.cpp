/*
 * Stores the program's image on expanded memory pages or in a hidden file, behind one framing
 * shared by both. Store writes a 12-byte header and the image in a single write; Fetch checks the
 * header, then the length, then the checksum before it hands anything back. The two media supply
 * only raw reads and writes, a capacity and the release of their handle. Failures come back as
 * false, null or an empty optional, and the caller decides what they mean.
 */
#include "console/swap_medium.h"

#include <limits>

namespace zcg {
namespace {

constexpr std::uint8_t kMagic[4] = {'Z', 'N', 'X', 1};
// Four bytes of magic at offset 0, the image length at 4 and its checksum at 8; the image starts
// at 12.
constexpr std::size_t kHeaderBytes = 12;
constexpr ExpandedMemoryVersion kFirstUsableManager{3, 0};

std::uint32_t Checksum(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 16777619u;
  }
  return hash;
}

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12 00 00.
void PutWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The caller must make sure that four bytes exist from `at` on. The cast before the shift keeps a
// high top byte out of a signed int's sign bit.
std::uint32_t GetWord(const std::vector<std::uint8_t>& in, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
  return value;
}

class ExpandedMemoryMedium final : public SwapMedium {
 public:
  ExpandedMemoryMedium(ExpandedMemoryPort& manager, ExpandedHandle handle, int pages)
      : manager_(manager), handle_(handle), pages_(pages) {}
  ~ExpandedMemoryMedium() override { Release(); }
  void Release() override {
    // The handle doubles as the ownership mark: once it is reset, a second Release, such as the
    // destructor's, frees nothing, and reads and writes fail.
    if (handle_) manager_.Free(*handle_);
    handle_.reset();
  }

 protected:
  bool WriteAt(std::size_t offset, const std::vector<std::uint8_t>& bytes) override {
    return handle_ && manager_.Write(*handle_, offset, bytes);
  }
  std::optional<std::vector<std::uint8_t>> ReadAt(std::size_t offset, std::size_t count) override {
    if (!handle_) return std::nullopt;
    return manager_.Read(*handle_, offset, count);
  }
  std::size_t Capacity() const override {
    return static_cast<std::size_t>(pages_) * kExpandedPageBytes;
  }

 private:
  ExpandedMemoryPort& manager_;
  std::optional<ExpandedHandle> handle_;
  int pages_;
};

class SwapFileMedium final : public SwapMedium {
 public:
  SwapFileMedium(DosPort& dos, FileHandle file, std::string path)
      : dos_(dos), file_(file), path_(std::move(path)) {}
  ~SwapFileMedium() override { Release(); }
  void Release() override {
    if (!file_) return;
    // The file is closed before it is deleted, and the handle is cleared last so that this runs
    // once.
    dos_.CloseFile(*file_);
    dos_.DeleteFile(path_);
    file_.reset();
  }

 protected:
  bool WriteAt(std::size_t offset, const std::vector<std::uint8_t>& bytes) override {
    return file_ && dos_.WriteFile(*file_, offset, bytes);
  }
  std::optional<std::vector<std::uint8_t>> ReadAt(std::size_t offset, std::size_t count) override {
    if (!file_) return std::nullopt;
    return dos_.ReadFile(*file_, offset, count);
  }
  std::size_t Capacity() const override { return std::numeric_limits<std::uint32_t>::max(); }

 private:
  DosPort& dos_;
  std::optional<FileHandle> file_;
  std::string path_;
};

}  // namespace

bool SwapMedium::Store(const std::vector<std::uint8_t>& image) {
  // The header counts against the capacity too, so an image must be at least 12 bytes smaller than
  // the medium.
  if (image.size() + kHeaderBytes > Capacity()) return false;
  std::vector<std::uint8_t> framed(std::begin(kMagic), std::end(kMagic));
  PutWord(framed, static_cast<std::uint32_t>(image.size()));
  PutWord(framed, Checksum(image));
  framed.insert(framed.end(), image.begin(), image.end());
  return WriteAt(0, framed);
}

std::optional<std::vector<std::uint8_t>> SwapMedium::Fetch() {
  auto header = ReadAt(0, kHeaderBytes);
  if (!header || header->size() != kHeaderBytes ||
      !std::equal(std::begin(kMagic), std::end(kMagic), header->begin()))
    return std::nullopt;
  const std::size_t length = GetWord(*header, 4);
  // The stored length is checked against the capacity before it is used as the size of a read.
  if (length + kHeaderBytes > Capacity()) return std::nullopt;
  auto body = ReadAt(kHeaderBytes, length);
  if (!body || body->size() != length) return std::nullopt;
  if (Checksum(*body) != GetWord(*header, 8)) return std::nullopt;
  return body;
}

std::unique_ptr<SwapMedium> AllocateExpandedMemory(ExpandedMemoryPort& manager, std::size_t bytes) {
  const auto version = manager.Manager();
  if (!version || *version < kFirstUsableManager) return nullptr;
  // Rounds up to whole pages: one byte more than a page takes two.
  const auto pages = static_cast<int>((bytes + kExpandedPageBytes - 1) / kExpandedPageBytes);
  if (manager.FreePages() < pages) return nullptr;
  const auto handle = manager.Allocate(pages);
  if (!handle) return nullptr;
  return std::make_unique<ExpandedMemoryMedium>(manager, *handle, pages);
}

std::unique_ptr<SwapMedium> CreateSwapFile(DosPort& dos, const std::string& path) {
  const auto file = dos.CreateHiddenFile(path);
  if (!file) return nullptr;
  return std::make_unique<SwapFileMedium>(dos, *file, path);
}

}  // namespace zcg
