/*
 * Enciphers or deciphers an array of 32-bit words in place, the sign of the count choosing the
 * direction. Each round changes every word from its two neighbours, the array being taken as a
 * ring. Deciphering undoes the rounds and the words in reverse order, so both branches must keep
 * the same key choice and round count.
 */
#include "common/files/zemXXTEA.h"

#define ZEM_XXTEA_DELTA 0x9E3779B9u
// Reads y, z and sum from the caller, so both neighbours must be loaded before each use.
#define ZEM_XXTEA_MX(k) (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + ((k) ^ z)))

// The reference rounds, with each round's four keys taken out first and the
// words four at a time, so no step works out which key it takes.
void zemXXTEA(uint32_t* v, int n, const uint32_t key[4])
{
    uint32_t y, z, sum;
    unsigned p, rounds, e;
    if (n > 1)
    {
        const unsigned last = unsigned(n) - 1;
        // Short arrays get more rounds: 32 for 2 words, 6 from 53 words up.
        rounds = 6 + 52 / n;
        sum = 0;
        z = v[last];
        do
        {
            sum += ZEM_XXTEA_DELTA;
            e = (sum >> 2) & 3;
            const uint32_t k[4] = {key[e], key[1 ^ e], key[2 ^ e], key[3 ^ e]};
            // Since p stays a multiple of 4, the keys run k[0] to k[3]. With 7 words this does 0
            // to 3, the next loop 4 and 5, and word 6 wraps to v[0].
            for (p = 0; p + 4 <= last; p += 4)
            {
                y = v[p + 1];
                z = v[p] += ZEM_XXTEA_MX(k[0]);
                y = v[p + 2];
                z = v[p + 1] += ZEM_XXTEA_MX(k[1]);
                y = v[p + 3];
                z = v[p + 2] += ZEM_XXTEA_MX(k[2]);
                y = v[p + 4];
                z = v[p + 3] += ZEM_XXTEA_MX(k[3]);
            }
            for (; p < last; p++)
            {
                y = v[p + 1];
                z = v[p] += ZEM_XXTEA_MX(k[p & 3]);
            }
            y = v[0];
            z = v[last] += ZEM_XXTEA_MX(k[last & 3]);
        } while (--rounds);
    }
    else if (n < -1)
    {
        const unsigned last = unsigned(-n) - 1;
        rounds = 6 + 52 / -n;
        // The sum enciphering ended with, modulo 2^32.
        sum = rounds * ZEM_XXTEA_DELTA;
        y = v[0];
        do
        {
            e = (sum >> 2) & 3;
            const uint32_t k[4] = {key[e], key[1 ^ e], key[2 ^ e], key[3 ^ e]};
            for (p = last; p > 0 && (p & 3) != 3; p--)
            {
                z = v[p - 1];
                y = v[p] -= ZEM_XXTEA_MX(k[p & 3]);
            }
            // Here p is 0 or ends in binary 11; word 0 is left out, as its neighbour is v[last].
            for (; p >= 4; p -= 4)
            {
                z = v[p - 1];
                y = v[p] -= ZEM_XXTEA_MX(k[3]);
                z = v[p - 2];
                y = v[p - 1] -= ZEM_XXTEA_MX(k[2]);
                z = v[p - 3];
                y = v[p - 2] -= ZEM_XXTEA_MX(k[1]);
                z = v[p - 4];
                y = v[p - 3] -= ZEM_XXTEA_MX(k[0]);
            }
            for (; p > 0; p--)
            {
                z = v[p - 1];
                y = v[p] -= ZEM_XXTEA_MX(k[p & 3]);
            }
            z = v[last];
            y = v[0] -= ZEM_XXTEA_MX(k[0]);
            sum -= ZEM_XXTEA_DELTA;
        } while (--rounds);
    }
}
