// Base64 text of a byte string (RFC 4648 section 4: "+/" alphabet, "="
// padding, no line breaks), for the site-survey list's second fields.
#pragma once

#include <cstdint>

// Encodes the *count bytes at data. Returns a newly malloc'ed, zero-terminated
// text that the caller frees, and stores its length (4 per started group of
// 3 bytes) in *count. Returns a null pointer, leaving *count unchanged, when
// data or count is null, when *count is 0, when the text would be too long to
// count in 32 bits, or when the allocation fails.
char* base64encode(const uint8_t* data, uint32_t* count);
