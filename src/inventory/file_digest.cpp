// SHA-256 by OpenSSL's EVP interface over the file read in pieces.
#include "inventory/file_digest.h"

#include <openssl/evp.h>

#include <memory>

#include "base/file.h"
#include "base/quote.h"

namespace korvane::inventory {

namespace {

// Hashes a file piece by piece, so that memory use does not grow with the file unless its bytes
// are kept. DigestFile feeds each piece to one EVP context, which ContextFree releases on every
// return path. IsSha256Hex stands apart and checks only the form of a digest.
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

constexpr size_t kPieceBytes = 1 << 16;

}  // namespace

Result<FileDigest> DigestFile(std::string_view path, bool keep_bytes) {
  const std::string named = "datei " + Quote(path);
  auto file = InputFile::Open(path);
  if (!file) return Fail(file.error().Wrap(named));
  std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return Fail("sha256: libcrypto nicht bereit");
  }
  FileDigest digest;
  std::string piece(kPieceBytes, '\0');
  for (;;) {
    auto n = file->Read(piece.data(), piece.size());
    if (!n) return Fail(n.error().Wrap(named));
    // A read of zero bytes is the end of the file; an empty file thus gets size 0 and the digest
    // of no bytes.
    if (*n == 0) break;
    if (EVP_DigestUpdate(context.get(), piece.data(), *n) != 1)
      return Fail("sha256: fehlgeschlagen");
    digest.size += static_cast<int64_t>(*n);
    if (keep_bytes) digest.bytes.append(piece.data(), *n);
  }
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), sum, &length) != 1) return Fail("sha256: fehlgeschlagen");
  static constexpr char kHex[] = "0123456789abcdef";
  // The high half of each byte comes first, so 0xA7 becomes "a7"; the 32 bytes of SHA-256 give 64
  // digits.
  for (unsigned int i = 0; i < length; ++i) {
    digest.sha256 += kHex[sum[i] >> 4];
    digest.sha256 += kHex[sum[i] & 0xF];
  }
  return digest;
}

bool IsSha256Hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (char ch : text) {
    const bool hex =
        (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace korvane::inventory
