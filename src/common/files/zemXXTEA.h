#pragma once

#include <cstdint>

// XXTEA (Corrected Block TEA), reference form: n > 1 enciphers n words,
// n < -1 deciphers -n words, -1, 0 and 1 leave the data alone.
void zemXXTEA(uint32_t* words, int n, const uint32_t key[4]);
