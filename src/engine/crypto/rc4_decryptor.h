// Decryption of a workbook stream encrypted with RC4 (1.1 or CryptoAPI).
#pragma once

#include <memory>

#include "engine/crypto/rc4_key.h"
#include "engine/crypto/stream_decryptor.h"

namespace vers::engine::crypto {

// The key stream starts anew, with a key of its own, at every 1024-byte
// block of the stream, and runs on over the bytes left in the clear.
std::unique_ptr<StreamDecryptor> rc4_stream_decryptor(Rc4KeyDerivation keys);

}  // namespace vers::engine::crypto
