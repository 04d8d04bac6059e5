// Decryption of the encrypted firmware image: an 8-byte counter block, then
// the plain image enciphered with three-key triple DES in counter mode under
// a key derived from the build's image key phrase.
#pragma once

#include <cstdio>

// Readies the crypto library's registries; first thing in the process.
// Returns the slot of the last registration; a failure ends the process.
int register_algs();

// Reads an encrypted image from `in` (at its first byte) to its end and
// writes the plain image to `out`. Returns the number of plain bytes
// written; a failure ends the process with status 255. Neither stream is
// closed or flushed.
int decode(FILE* in, FILE* out);
