/*
 * Computes SHA-256 through CNG. One algorithm provider is opened lazily for the whole process, and
 * each Sha256 gets a hash object in a buffer of the size that provider asks for. Any failure
 * clears State::ok, after which update does nothing and finish answers nullopt. finish clears ok
 * too, so a second call also gets nullopt.
 */
#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "platform/sha256.h"

namespace kelpa::platform {
namespace {

// An NTSTATUS at or above zero means success.
bool succeeded(NTSTATUS status) { return status >= 0; }

// The algorithm provider is opened once per process and shared: CNG allows hashes created from one
// provider on many threads at once.
BCRYPT_ALG_HANDLE sha256_provider() {
  static BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!succeeded(BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
      return BCRYPT_ALG_HANDLE{};
    return opened;
  }();
  return provider;
}

}  // namespace

struct Sha256::State {
  // Declared before hash, so the buffer is freed only after the destructor body has destroyed the
  // hash that lives in it.
  std::vector<UCHAR> object;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = false;

  State() {
    BCRYPT_ALG_HANDLE provider = sha256_provider();
    if (!provider) return;
    DWORD object_length = 0;
    ULONG written = 0;
    if (!succeeded(BCryptGetProperty(provider, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&object_length),
                                     sizeof object_length, &written, 0))) {
      return;
    }
    object.resize(object_length);
    ok = succeeded(BCryptCreateHash(provider, &hash, object.data(), object_length, nullptr, 0, 0));
  }
  ~State() {
    if (hash) BCryptDestroyHash(hash);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
Sha256::~Sha256() = default;

void Sha256::update(const void* data, size_t size) {
  // BCryptHashData takes at most 4 GiB - 1 per call.
  const auto* bytes = static_cast<const UCHAR*>(data);
  while (state_->ok && size > 0) {
    // Pieces are 1 GiB each, so 3 GiB takes three calls.
    ULONG piece = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    state_->ok = succeeded(BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes), piece, 0));
    bytes += piece;
    size -= piece;
  }
}

std::optional<Sha256Bytes> Sha256::finish() {
  Sha256Bytes digest{};
  bool ok = state_->ok && succeeded(BCryptFinishHash(state_->hash, digest.data(), digest.size(), 0));
  state_->ok = false;
  if (!ok) return std::nullopt;
  return digest;
}

}  // namespace kelpa::platform
