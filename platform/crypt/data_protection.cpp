/*
 * Both entry points take the same path: validate the arguments, ask KeyStore for a copy of the
 * device key, run one cipher pass, then wipe that copy whether or not the pass worked. KeyStore is
 * the state they share, a single cached key behind a lock, loaded from the key file or created
 * when there is none. The cache is tied to the device root's generation number, so a new root
 * makes the next call load again. Results reach the caller's vector only after the whole pass has
 * succeeded.
 */
#include "crypt/data_protection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/device_root.h"
#include "core/guarded.h"

namespace {

constexpr std::array<BYTE, 4> kBlobHeader = {'Z', 'D', 'P', 0x01};
constexpr std::array<BYTE, 4> kKeyHeader = {'Z', 'D', 'K', 0x01};
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// 4 header bytes plus 32 key bytes, so a valid key file is exactly 36 bytes long.
constexpr std::size_t kKeyFileSize = kKeyHeader.size() + kKeySize;

using Key = std::array<BYTE, kKeySize>;

struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// One instance serves the process. The lock is held through file reading and creation too, so two
// threads asking for the first time cannot each make a key.
class KeyStore {
 public:
  static KeyStore& Instance() {
    static KeyStore store;
    return store;
  }

  // The device key, made on first use. nullopt when it cannot be had.
  std::optional<Key> Get() {
    auto held = held_.Lock();
    std::uint64_t generation = device_root::Generation();
    if (held->key && generation == held->generation) return held->key;
    // A failed load leaves the key empty, so failure is not cached and the next call tries the
    // file again.
    Forget(*held);
    // The generation was sampled before the file is read. If the root changes during the read, the
    // next call sees a different number and reloads instead of keeping a key from the old root.
    held->generation = generation;
    held->key = ReadOrCreate();
    return held->key;
  }

  void Reset() { Forget(*held_.Lock()); }

 private:
  // The key as read, for the device root of `generation`.
  struct Held {
    std::optional<Key> key;
    std::uint64_t generation = 0;
  };

  // Resetting the optional only marks it empty and leaves the bytes in memory, hence the wipe
  // first.
  static void Forget(Held& held) {
    if (held.key) SecureZeroBytes(held.key->data(), held.key->size());
    held.key.reset();
  }

  static std::optional<Key> ReadOrCreate() {
    std::filesystem::path path = DataProtectionKeyPath();
    // The loop covers losing a creation race. The first pass finds no file, CreateKey fails
    // because another process linked its own, and the second pass reads that one. The bound stops
    // it retrying forever when the folder cannot be written.
    for (int attempt = 0; attempt < 3; ++attempt) {
      bool missing = false;
      if (std::optional<Key> key = ReadKey(path, &missing)) return key;
      if (!missing) {
        // An unreadable key protects nothing we can open again; keep it for
        // inspection and start a new one (saved secrets then read as lost).
        std::filesystem::path aside = path;
        aside += ".corrupt";
        std::fprintf(stderr, "data protection: %s is not a device key; moved to %s\n", path.c_str(), aside.c_str());
        ::rename(path.c_str(), aside.c_str());
      }
      if (std::optional<Key> key = CreateKey(path)) return key;
    }
    return std::nullopt;
  }

  static std::optional<Key> ReadKey(const std::filesystem::path& path, bool* missing) {
    // With O_NOFOLLOW a symbolic link at this path fails to open with an error other than ENOENT,
    // so it counts as present but unusable.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      *missing = errno == ENOENT;
      return std::nullopt;
    }
    struct stat st {};
    // One byte more than a valid file: an overlong file yields 37 bytes and fails the exact length
    // test below, where a 36-byte buffer would hide the excess.
    std::array<BYTE, kKeyFileSize + 1> buffer{};
    // Stays -1 for anything but a regular file, which the length test then rejects.
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      if ((st.st_mode & 077) != 0) {
        std::fprintf(stderr, "data protection: %s was readable by others; mode set to 0600\n", path.c_str());
        ::fchmod(fd, 0600);
      }
      n = ::read(fd, buffer.data(), buffer.size());
    }
    ::close(fd);
    std::optional<Key> key;
    if (n == static_cast<ssize_t>(kKeyFileSize) &&
        std::memcmp(buffer.data(), kKeyHeader.data(), kKeyHeader.size()) == 0) {
      key.emplace();
      std::memcpy(key->data(), buffer.data() + kKeyHeader.size(), kKeySize);
    }
    SecureZeroBytes(buffer.data(), buffer.size());
    *missing = false;
    return key;
  }

  // Writes a new key to a private temporary file and links it into place:
  // the key file appears whole, with mode 0600, or not at all. When another
  // process got there first, its key wins (nullopt here; the caller reads).
  static std::optional<Key> CreateKey(const std::filesystem::path& path) {
    std::array<BYTE, kKeyFileSize> content{};
    std::memcpy(content.data(), kKeyHeader.data(), kKeyHeader.size());
    if (RAND_bytes(content.data() + kKeyHeader.size(), static_cast<int>(kKeySize)) != 1) return std::nullopt;
    std::filesystem::path temp = path;
    // The process id keeps concurrent processes off each other's temporary file; within the
    // process, the KeyStore lock does.
    temp += ".tmp" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      SecureZeroBytes(content.data(), content.size());
      return std::nullopt;
    }
    ::fchmod(fd, 0600);  // whatever the umask
    bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    // Flushed before the link, so the final name does not appear ahead of its content. The call
    // stands left of "&& ok" here and on the close, so both run even after a failed write.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // link refuses an existing target, where rename would replace a key that another process may
    // already have sealed with.
    ok = ok && ::link(temp.c_str(), path.c_str()) == 0;
    ::unlink(temp.c_str());
    std::optional<Key> key;
    if (ok) {
      key.emplace();
      std::memcpy(key->data(), content.data() + kKeyHeader.size(), kKeySize);
    }
    SecureZeroBytes(content.data(), content.size());
    return key;
  }

  Guarded<Held> held_;
};

}  // namespace

// OPENSSL_cleanse is used because a plain memset on a buffer about to die may be optimised away.
void SecureZeroBytes(void* data, std::size_t size) {
  if (data && size) OPENSSL_cleanse(data, size);
}

std::filesystem::path DataProtectionKeyPath() { return device_root::SystemFolder() / "device.key"; }

void DataProtectionReset() { KeyStore::Instance().Reset(); }

BOOL CryptProtectData(std::span<const BYTE> plain, std::vector<BYTE>* blob) {
  // OpenSSL takes lengths as int; this limit keeps the cast below from overflowing.
  if (!blob || plain.size() > 0x7FFFFFF0u) return FALSE;
  std::optional<Key> key = KeyStore::Instance().Get();
  if (!key) return FALSE;
  // Sized once, so the pointers into it stay valid. A 5-byte secret gives 4 + 12 + 5 + 16 = 37
  // bytes.
  std::vector<BYTE> out(kBlobHeader.size() + kNonceSize + plain.size() + kTagSize);
  std::memcpy(out.data(), kBlobHeader.data(), kBlobHeader.size());
  BYTE* nonce = out.data() + kBlobHeader.size();
  BYTE* cipher = nonce + kNonceSize;
  BYTE* tag = cipher + plain.size();
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  // The order matters to GCM: key and nonce, then the header as authenticated data (null output),
  // then the text, and the tag only after the final call. Empty input skips the text step and
  // still gets a tag.
  bool ok =
      ctx && RAND_bytes(nonce, static_cast<int>(kNonceSize)) == 1 &&
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, kBlobHeader.data(), static_cast<int>(kBlobHeader.size())) == 1 &&
      (plain.empty() ||
       EVP_EncryptUpdate(ctx.get(), cipher, &len, plain.data(), static_cast<int>(plain.size())) == 1) &&
      EVP_EncryptFinal_ex(ctx.get(), cipher + plain.size(), &len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) == 1;
  SecureZeroBytes(key->data(), key->size());
  if (!ok) return FALSE;
  *blob = std::move(out);
  return TRUE;
}

BOOL CryptUnprotectData(std::span<const BYTE> blob, std::vector<BYTE>* plain) {
  if (!plain) return FALSE;
  // Cleared before any check, so each later failure leaves it empty.
  plain->clear();
  // The 32-byte minimum also keeps the cipherSize subtraction from wrapping; a 37-byte blob gives
  // 5.
  if (blob.size() < kBlobHeader.size() + kNonceSize + kTagSize ||
      std::memcmp(blob.data(), kBlobHeader.data(), kBlobHeader.size()) != 0)
    return FALSE;
  std::optional<Key> key = KeyStore::Instance().Get();
  if (!key) return FALSE;
  const BYTE* nonce = blob.data() + kBlobHeader.size();
  const BYTE* cipher = nonce + kNonceSize;
  std::size_t cipherSize = blob.size() - kBlobHeader.size() - kNonceSize - kTagSize;
  std::array<BYTE, kTagSize> tag{};
  std::memcpy(tag.data(), cipher + cipherSize, kTagSize);
  std::vector<BYTE> out(cipherSize + 1);  // +1: never a zero-size buffer
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  // The tag is compared in the final call, so until that succeeds the bytes in out are unverified
  // and must not reach the caller.
  bool ok =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, kBlobHeader.data(), static_cast<int>(kBlobHeader.size())) == 1 &&
      (cipherSize == 0 || EVP_DecryptUpdate(ctx.get(), out.data(), &len, cipher, static_cast<int>(cipherSize)) == 1) &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), out.data() + cipherSize, &len) == 1;
  SecureZeroBytes(key->data(), key->size());
  if (!ok) {
    // Decryption may already have written text here before the tag was rejected.
    SecureZeroBytes(out.data(), out.size());
    return FALSE;
  }
  out.resize(cipherSize);
  *plain = std::move(out);
  return TRUE;
}
