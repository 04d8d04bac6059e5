// The key phrase the decryption unit tests are built with, in place of the
// build's own: not printable, with bytes above 0x7f, so that the phrase is
// hashed as bytes and not as signed characters.
#pragma once
static const unsigned char image_key_phrase[17] = {
    0x80, 'k', 'a', 't', '-', 'p', 'h', 'r', 'a', 's', 'e', 0xff, 0x01, 0x7f, 0xfe, 0x20, 0x00};
