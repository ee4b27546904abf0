/*
 * Changes MP4 and MOV files on disk in set ways for tests. Each entry point reads the whole file,
 * finds boxes with findBox by walking sibling headers, edits the bytes in memory and writes the
 * file back in place. claimPictureSize reaches the avcC of the first trak holding avc1 and
 * unescapes its first SPS. It rewrites the picture-size fields with BitReader and BitWriter,
 * escapes the result again and adds the length change to every enclosing box. zeroMediaData clears
 * the mdat payload.
 */
#include "platform/av/testing/crafted_media.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace testing {
namespace {

using Bytes = std::vector<uint8_t>;

std::optional<Bytes> readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool writeAll(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

uint32_t be32(const Bytes& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A box to descend into: its type and the bytes of its own fields before its children.
struct Step {
  const char* type;
  size_t skip;
};

// Where the box of `type` starts among the boxes in [from, to), or npos.
size_t findBox(const Bytes& b, size_t from, size_t to, const char* type) {
  // Walks sibling boxes by their 32-bit big-endian size. The search ends with npos on a size under
  // 8, which also turns away the 64-bit and to-end size forms, or on a box running past `to`.
  size_t at = from;
  while (at + 8 <= to) {
    uint32_t size = be32(b, at);
    if (size < 8 || at + size > to) return std::string::npos;
    if (std::memcmp(&b[at + 4], type, 4) == 0) return at;
    at += size;
  }
  return std::string::npos;
}

class BitReader {
 public:
  explicit BitReader(const Bytes& b) : b_(b) {}
  bool ok() const { return pos_ <= b_.size() * 8; }
  uint32_t bit() {
    if (pos_ >= b_.size() * 8) {
      ++pos_;
      return 0;
    }
    uint32_t v = (b_[pos_ / 8] >> (7 - pos_ % 8)) & 1;
    ++pos_;
    return v;
  }
  uint32_t bits(int n) {
    uint32_t v = 0;
    while (n--) v = (v << 1) | bit();
    return v;
  }
  // Exp-Golomb: counts zero bits up to the first 1, then reads that many bits. 00101 has 2 zeros,
  // then 01, giving 3 + 1 = 4.
  uint32_t ue() {
    int zeros = 0;
    while (!bit() && zeros < 32) ++zeros;
    return ((1u << zeros) - 1) + bits(zeros);
  }
  size_t pos() const { return pos_; }

 private:
  const Bytes& b_;
  size_t pos_ = 0;
};

class BitWriter {
 public:
  void bit(uint32_t v) {
    if (n_ % 8 == 0) out.push_back(0);
    if (v) out.back() |= static_cast<uint8_t>(1 << (7 - n_ % 8));
    ++n_;
  }
  // Writes v + 1 in binary, preceded by as many zeros as it has bits after the first. v = 3 gives
  // x = 4, len 2 and bits 00100, which ue() above reads back as 3.
  void ue(uint32_t v) {
    uint32_t x = v + 1;
    int len = 0;
    while ((x >> len) > 1) ++len;
    for (int i = 0; i < len; ++i) bit(0);
    for (int i = len; i >= 0; --i) bit((x >> i) & 1);
  }
  Bytes out;

 private:
  size_t n_ = 0;
};

Bytes unescape(const uint8_t* p, size_t n) {
  Bytes r;
  for (size_t i = 0; i < n; ++i) {
    if (i >= 2 && p[i] == 3 && p[i - 1] == 0 && p[i - 2] == 0) continue;
    r.push_back(p[i]);
  }
  return r;
}

// Puts a 03 before any byte from 0 to 3 that follows two zeros, so 00 00 01 becomes 00 00 03 01.
// The zero count restarts after each 03.
Bytes escape(const Bytes& r) {
  Bytes e;
  int zeros = 0;
  for (uint8_t v : r) {
    if (zeros >= 2 && v <= 3) {
      e.push_back(3);
      zeros = 0;
    }
    e.push_back(v);
    zeros = v == 0 ? zeros + 1 : 0;
  }
  return e;
}

// The SPS payload (after the NAL header byte) with a new size, or nothing when its syntax is one
// this helper does not follow.
std::optional<Bytes> resizeSps(const Bytes& rbsp, int width, int height) {
  BitReader r(rbsp);
  uint32_t profile = r.bits(8);
  r.bits(16);
  r.ue();
  static const uint32_t kHigh[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
  // For profiles in kHigh the SPS has chroma, bit-depth and bypass fields before the common ones.
  // A first value of 3 adds one more bit, and a scaling-matrix list is not followed.
  if (std::find(std::begin(kHigh), std::end(kHigh), profile) != std::end(kHigh)) {
    if (r.ue() == 3) r.bit();
    r.ue();
    r.ue();
    r.bit();
    if (r.bit()) return std::nullopt;  // scaling matrices
  }
  r.ue();
  uint32_t poc = r.ue();
  if (poc == 0) r.ue();
  if (poc == 1) return std::nullopt;
  r.ue();
  r.bit();
  size_t sizeAt = r.pos();
  r.ue();
  r.ue();
  size_t restAt = r.pos();
  // The rest, up to the stop bit.
  size_t end = rbsp.size() * 8;
  while (end > restAt && !((rbsp[(end - 1) / 8] >> (7 - (end - 1) % 8)) & 1)) --end;
  if (end <= restAt || !r.ok()) return std::nullopt;
  // end sat on the last 1 bit, the stop bit. It is left out of the copy and written fresh after
  // the fields, and BitWriter pads the last byte with zeros.
  --end;
  BitReader copy(rbsp);
  BitWriter w;
  for (size_t i = 0; i < sizeAt; ++i) w.bit(copy.bit());
  // The size is stored in 16-pixel units minus one: 320 × 240 writes 19 and 14. Sizes not
  // divisible by 16 round down, so a width of 100 writes 5, or 96 pixels.
  w.ue(static_cast<uint32_t>(width / 16 - 1));
  w.ue(static_cast<uint32_t>(height / 16 - 1));
  BitReader tail(rbsp);
  for (size_t i = 0; i < restAt; ++i) tail.bit();
  for (size_t i = restAt; i < end; ++i) w.bit(tail.bit());
  w.bit(1);
  return w.out;
}

}  // namespace

bool claimPictureSize(const std::filesystem::path& path, int width, int height) {
  auto file = readAll(path);
  if (!file) return false;
  Bytes& b = *file;
  // moov > trak > mdia > minf > stbl > stsd > avc1 > avcC, the video track being the one with avc1.
  size_t moov = findBox(b, 0, b.size(), "moov");
  size_t mdat = findBox(b, 0, b.size(), "mdat");
  // moov must follow mdat. Growing the SPS shifts every later byte, and with moov first that would
  // move the sample data away from the offsets its tables hold.
  if (moov == std::string::npos || mdat == std::string::npos || moov < mdat) return false;
  size_t moovEnd = moov + be32(b, moov);
  for (size_t trak = findBox(b, moov + 8, moovEnd, "trak"); trak != std::string::npos;) {
    size_t trakEnd = trak + be32(b, trak);
    std::vector<size_t> chain = {moov, trak};
    // Each skip steps past a box's header and own fields so the search goes on among its children.
    // The first trak holding the whole chain is used.
    const Step steps[] = {{"mdia", 8}, {"minf", 8}, {"stbl", 8}, {"stsd", 16}, {"avc1", 86}, {"avcC", 0}};
    size_t from = trak + 8, to = trakEnd;
    bool found = true;
    for (auto& s : steps) {
      size_t at = findBox(b, from, to, s.type);
      if (at == std::string::npos) {
        found = false;
        break;
      }
      chain.push_back(at);
      from = at + s.skip;
      to = at + be32(b, at);
    }
    if (found) {
      size_t avcC = chain.back();
      size_t spsAt = avcC + 8 + 8;  // configuration fields, then the first SPS length
      uint32_t spsLen = (uint32_t{b[spsAt - 2]} << 8) | b[spsAt - 1];
      if ((b[avcC + 8 + 5] & 0x1f) < 1 || spsAt + spsLen > b.size()) return false;
      auto rbsp = unescape(&b[spsAt + 1], spsLen - 1);
      auto resized = resizeSps(rbsp, width, height);
      if (!resized) return false;
      Bytes nal = {b[spsAt]};
      auto escaped = escape(*resized);
      nal.insert(nal.end(), escaped.begin(), escaped.end());
      // The new NAL length goes into the 16-bit field. delta, the change in length, is added to
      // the size of every box in chain, from moov down to avcC.
      auto delta = static_cast<int64_t>(nal.size()) - spsLen;
      b[spsAt - 2] = static_cast<uint8_t>(nal.size() >> 8);
      b[spsAt - 1] = static_cast<uint8_t>(nal.size());
      b.erase(b.begin() + static_cast<std::ptrdiff_t>(spsAt), b.begin() + static_cast<std::ptrdiff_t>(spsAt + spsLen));
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(spsAt), nal.begin(), nal.end());
      for (size_t at : chain) put32(b, at, static_cast<uint32_t>(be32(b, at) + delta));
      return writeAll(path, b);
    }
    trak = findBox(b, trakEnd, moovEnd, "trak");
  }
  return false;
}

// Zeroes everything after the first top-level mdat header and keeps every other box. findBox has
// already checked that the box fits in the file.
bool zeroMediaData(const std::filesystem::path& path) {
  auto file = readAll(path);
  if (!file) return false;
  size_t mdat = findBox(*file, 0, file->size(), "mdat");
  if (mdat == std::string::npos) return false;
  size_t end = mdat + be32(*file, mdat);
  std::fill(file->begin() + static_cast<std::ptrdiff_t>(mdat + 8), file->begin() + static_cast<std::ptrdiff_t>(end), 0);
  return writeAll(path, *file);
}

}  // namespace testing
