/*
 * Fills a stream's gas constants from one of two editions of a table and tells which cells an
 * edition supplies. Two sets of data have to agree: a mask byte per component says which of the
 * seven groups an edition gives, and a flat list of rows holds the values with their sources. The
 * supply test reads only the masks, the row search reads only the list, and the completeness test
 * holds one against the other. Filling a stream runs that completeness test first and then hands
 * each cell to the caller's callback. The data are constant, so the functions can be called in any
 * order.
 */
#include "setup/zemGpa2145Editions.h"

namespace
{
// The groups each edition supplies per component, one bit per id group
// (bit 0 Mr ... bit 6 bi).
constexpr uint8_t ALL = 0x7F;
// 0x7F without bit 6. The 1989 mask uses it for components 7, 13, 37 and 40, which have six rows
// each, so their bi reads as 0 and does not count as missing.
constexpr uint8_t NO_BI = 0x3F;       // Mr, Gid, Hvid, Hmid, hvid, hmid
// Bits 0 to 3 and bit 6. Both editions use it for component 14, whose hvid and hmid therefore read
// as 0 and need no row.
constexpr uint8_t WATER = 0x4F;       // Mr, Gid, Hvid, Hmid, bi
// Bits 0 and 1. Component 17 has it in both editions, so the five other groups need no row there.
constexpr uint8_t MASS_ONLY = 0x03;   // Mr, Gid
// 0x01 + 0x02 + 0x40. It suits gases that do not burn: the four heating value groups stay clear,
// so the completeness test asks for no rows of them.
constexpr uint8_t INERT = 0x43;       // Mr, Gid, bi
// 0x7F without bit 5 (0x20). Only the 2003 mask uses it: component 0, for example, has a 2003 row
// for hvid (909) but none for hmid, while its 1989 rows have both.
constexpr uint8_t NO_NET_MASS = 0x5F; // all but hmid

// clang-format off
const uint8_t kMask1989[zemGAS_COMPONENT_COUNT] = {
    ALL, ALL, ALL, ALL, ALL, ALL, ALL,  // methane .. nPentane
    NO_BI,                              // neoPentane
    ALL, ALL, ALL, ALL, ALL,            // nHexane .. nDecane
    NO_BI, WATER, ALL, ALL,             // hydrogen, water, hydrogen sulphide, carbon monoxide
    MASS_ONLY, INERT, INERT, INERT, INERT, // helium, argon, nitrogen, oxygen, carbon dioxide
    ALL, ALL, ALL, ALL, ALL, ALL, ALL, ALL, ALL, ALL, ALL, // 2 methylpentane .. 1 pentene
    0, 0, 0,                            // propadiene, the butadienes
    ALL, NO_BI,                         // acetylene, cyclopentane
    0, 0,                               // methyl-, ethylcyclopentane
    NO_BI,                              // cyclohexane
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; // methylcyclohexane .. sulfur dioxide
// The position in the list is the component number, so the entries must keep the order of
// kMask1989. Only components 0 to 21 are given here; the language sets the remaining entries to 0,
// so components 22 to 54 count as not supplied. A bit set here needs a matching row in
// zemGpaEditionValues, because a single gap makes the whole edition incomplete.
const uint8_t kMask2003[zemGAS_COMPONENT_COUNT] = {
    NO_NET_MASS, NO_NET_MASS, NO_NET_MASS, NO_NET_MASS, NO_NET_MASS, NO_NET_MASS, NO_NET_MASS, // methane .. nPentane
    0,                                                           // neoPentane
    NO_NET_MASS, NO_NET_MASS, NO_NET_MASS, NO_NET_MASS, NO_NET_MASS, // nHexane .. nDecane
    0, WATER, NO_NET_MASS, 0,                                    // hydrogen, water, hydrogen sulphide, carbon monoxide
    MASS_ONLY, 0, INERT, INERT, INERT};                          // helium .. carbon dioxide; no extended component
// clang-format on

const uint8_t* MaskOf(zemGpaEdition edition)
{
    // Any value other than zemGE_1989 gets the 2003 mask. A further edition therefore needs its
    // own branch here as well as its rows, since Find compares the edition exactly and would not
    // accept the 2003 rows for it.
    return edition == zemGE_1989 ? kMask1989 : kMask2003;
}

// Looks up the row of one cell without asking the mask, so the caller decides whether the edition
// supplies the cell at all. The result points into the constant table: it stays valid for the
// whole run and is not to be freed.
const zemGpaEditionValue* Find(zemGpaEdition edition, int component, zemGpaGroup group)
{
    // The count is defined further down and is known here through its extern declaration in the
    // header. The search is linear, so rows may stand in any order; the 2003 rows do, running 0,
    // 1, 19, 21 and then 2 to 6.
    for (size_t i = 0; i < zemGpaEditionValueCount; ++i)
    {
        const zemGpaEditionValue& v = zemGpaEditionValues[i];
        // All three fields have to match, because a component and group can occur in both
        // editions: Mr of component 0 is 16.043 in the 1989 rows and 16.042 in the 2003 rows. The
        // first match wins, so a repeated row further down would have no effect.
        if (v.edition == edition && v.component == component && v.group == group)
            return &v;
    }
    // Null marks a missing row, which a value of 0 could not do: the completeness test looks at
    // the pointer, so a row holding 0 would still count as present.
    return nullptr;
}
} // namespace

// Only cells an edition supplies are listed. Neopentane's molar mass is
// 72.15 (its Gid of 2.4912 and its heating values agree); the factory
// table's 72.015 was a slip of the digits.
const zemGpaEditionValue zemGpaEditionValues[] = {
    {zemGE_1989, 0, zemGPA_Mr, 16.043, zemGS_FactoryDefaults},
    {zemGE_1989, 0, zemGPA_Gid, 0.55392, zemGS_FactoryDefaults},
    {zemGE_1989, 0, zemGPA_Hmid, 23891, zemGS_FactoryDefaults},
    {zemGE_1989, 0, zemGPA_Hvid, 1010, zemGS_FactoryDefaults},
    {zemGE_1989, 0, zemGPA_hmid, 21511, zemGS_FactoryDefaults},
    {zemGE_1989, 0, zemGPA_hvid, 909.4, zemGS_FactoryDefaults},
    {zemGE_1989, 0, zemGPA_bi, 0.0116, zemGS_FactoryDefaults},
    {zemGE_1989, 1, zemGPA_Mr, 30.07, zemGS_FactoryDefaults},
    {zemGE_1989, 1, zemGPA_Gid, 1.0382, zemGS_FactoryDefaults},
    {zemGE_1989, 1, zemGPA_Hmid, 22333, zemGS_FactoryDefaults},
    {zemGE_1989, 1, zemGPA_Hvid, 1769.7, zemGS_FactoryDefaults},
    {zemGE_1989, 1, zemGPA_hmid, 20429, zemGS_FactoryDefaults},
    {zemGE_1989, 1, zemGPA_hvid, 1618.7, zemGS_FactoryDefaults},
    {zemGE_1989, 1, zemGPA_bi, 0.0239, zemGS_FactoryDefaults},
    {zemGE_1989, 2, zemGPA_Mr, 44.097, zemGS_FactoryDefaults},
    {zemGE_1989, 2, zemGPA_Gid, 1.5226, zemGS_FactoryDefaults},
    {zemGE_1989, 2, zemGPA_Hmid, 21653, zemGS_FactoryDefaults},
    {zemGE_1989, 2, zemGPA_Hvid, 2516.1, zemGS_FactoryDefaults},
    {zemGE_1989, 2, zemGPA_hmid, 19922, zemGS_FactoryDefaults},
    {zemGE_1989, 2, zemGPA_hvid, 2314.9, zemGS_FactoryDefaults},
    {zemGE_1989, 2, zemGPA_bi, 0.0344, zemGS_FactoryDefaults},
    {zemGE_1989, 3, zemGPA_Mr, 58.123, zemGS_FactoryDefaults},
    {zemGE_1989, 3, zemGPA_Gid, 2.0068, zemGS_FactoryDefaults},
    {zemGE_1989, 3, zemGPA_Hmid, 21232, zemGS_FactoryDefaults},
    {zemGE_1989, 3, zemGPA_Hvid, 3251.9, zemGS_FactoryDefaults},
    {zemGE_1989, 3, zemGPA_hmid, 19590, zemGS_FactoryDefaults},
    {zemGE_1989, 3, zemGPA_hvid, 3000.4, zemGS_FactoryDefaults},
    {zemGE_1989, 3, zemGPA_bi, 0.0458, zemGS_FactoryDefaults},
    {zemGE_1989, 4, zemGPA_Mr, 58.123, zemGS_FactoryDefaults},
    {zemGE_1989, 4, zemGPA_Gid, 2.0068, zemGS_FactoryDefaults},
    {zemGE_1989, 4, zemGPA_Hmid, 21300, zemGS_FactoryDefaults},
    {zemGE_1989, 4, zemGPA_Hvid, 3262.3, zemGS_FactoryDefaults},
    {zemGE_1989, 4, zemGPA_hmid, 19658, zemGS_FactoryDefaults},
    {zemGE_1989, 4, zemGPA_hvid, 3010.8, zemGS_FactoryDefaults},
    {zemGE_1989, 4, zemGPA_bi, 0.0478, zemGS_FactoryDefaults},
    {zemGE_1989, 5, zemGPA_Mr, 72.15, zemGS_FactoryDefaults},
    {zemGE_1989, 5, zemGPA_Gid, 2.4912, zemGS_FactoryDefaults},
    {zemGE_1989, 5, zemGPA_Hmid, 21043, zemGS_FactoryDefaults},
    {zemGE_1989, 5, zemGPA_Hvid, 4000.9, zemGS_FactoryDefaults},
    {zemGE_1989, 5, zemGPA_hmid, 19456, zemGS_FactoryDefaults},
    {zemGE_1989, 5, zemGPA_hvid, 3699, zemGS_FactoryDefaults},
    {zemGE_1989, 5, zemGPA_bi, 0.0581, zemGS_FactoryDefaults},
    {zemGE_1989, 6, zemGPA_Mr, 72.15, zemGS_FactoryDefaults},
    {zemGE_1989, 6, zemGPA_Gid, 2.4912, zemGS_FactoryDefaults},
    {zemGE_1989, 6, zemGPA_Hmid, 21085, zemGS_FactoryDefaults},
    {zemGE_1989, 6, zemGPA_Hvid, 4008.9, zemGS_FactoryDefaults},
    {zemGE_1989, 6, zemGPA_hmid, 19481, zemGS_FactoryDefaults},
    {zemGE_1989, 6, zemGPA_hvid, 3703.9, zemGS_FactoryDefaults},
    {zemGE_1989, 6, zemGPA_bi, 0.0631, zemGS_FactoryDefaults},
    {zemGE_1989, 7, zemGPA_Mr, 72.15, zemGS_FactoryDefaults},
    {zemGE_1989, 7, zemGPA_Gid, 2.4912, zemGS_FactoryDefaults},
    {zemGE_1989, 7, zemGPA_Hmid, 20958, zemGS_FactoryDefaults},
    {zemGE_1989, 7, zemGPA_Hvid, 3985, zemGS_FactoryDefaults},
    {zemGE_1989, 7, zemGPA_hmid, 19371, zemGS_FactoryDefaults},
    {zemGE_1989, 7, zemGPA_hvid, 3683, zemGS_FactoryDefaults},
    {zemGE_1989, 8, zemGPA_Mr, 86.177, zemGS_FactoryDefaults},
    {zemGE_1989, 8, zemGPA_Gid, 2.9755, zemGS_FactoryDefaults},
    {zemGE_1989, 8, zemGPA_Hmid, 20943, zemGS_FactoryDefaults},
    {zemGE_1989, 8, zemGPA_Hvid, 4755.9, zemGS_FactoryDefaults},
    {zemGE_1989, 8, zemGPA_hmid, 19393, zemGS_FactoryDefaults},
    {zemGE_1989, 8, zemGPA_hvid, 4403.9, zemGS_FactoryDefaults},
    {zemGE_1989, 8, zemGPA_bi, 0.0802, zemGS_FactoryDefaults},
    {zemGE_1989, 9, zemGPA_Mr, 100.204, zemGS_FactoryDefaults},
    {zemGE_1989, 9, zemGPA_Gid, 3.4598, zemGS_FactoryDefaults},
    {zemGE_1989, 9, zemGPA_Hmid, 20839, zemGS_FactoryDefaults},
    {zemGE_1989, 9, zemGPA_Hvid, 5502.5, zemGS_FactoryDefaults},
    {zemGE_1989, 9, zemGPA_hmid, 19315, zemGS_FactoryDefaults},
    {zemGE_1989, 9, zemGPA_hvid, 5100.3, zemGS_FactoryDefaults},
    {zemGE_1989, 9, zemGPA_bi, 0.0944, zemGS_FactoryDefaults},
    {zemGE_1989, 10, zemGPA_Mr, 114.231, zemGS_FactoryDefaults},
    {zemGE_1989, 10, zemGPA_Gid, 3.9441, zemGS_FactoryDefaults},
    {zemGE_1989, 10, zemGPA_Hmid, 20759, zemGS_FactoryDefaults},
    {zemGE_1989, 10, zemGPA_Hvid, 6248.9, zemGS_FactoryDefaults},
    {zemGE_1989, 10, zemGPA_hmid, 19256, zemGS_FactoryDefaults},
    {zemGE_1989, 10, zemGPA_hvid, 5796.2, zemGS_FactoryDefaults},
    {zemGE_1989, 10, zemGPA_bi, 0.1137, zemGS_FactoryDefaults},
    {zemGE_1989, 11, zemGPA_Mr, 128.258, zemGS_FactoryDefaults},
    {zemGE_1989, 11, zemGPA_Gid, 4.4284, zemGS_FactoryDefaults},
    {zemGE_1989, 11, zemGPA_Hmid, 20701, zemGS_FactoryDefaults},
    {zemGE_1989, 11, zemGPA_Hvid, 6996.5, zemGS_FactoryDefaults},
    {zemGE_1989, 11, zemGPA_hmid, 19213, zemGS_FactoryDefaults},
    {zemGE_1989, 11, zemGPA_hvid, 6493.6, zemGS_FactoryDefaults},
    {zemGE_1989, 11, zemGPA_bi, 0.1331, zemGS_FactoryDefaults},
    {zemGE_1989, 12, zemGPA_Mr, 142.285, zemGS_FactoryDefaults},
    {zemGE_1989, 12, zemGPA_Gid, 4.9127, zemGS_FactoryDefaults},
    {zemGE_1989, 12, zemGPA_Hmid, 20651, zemGS_FactoryDefaults},
    {zemGE_1989, 12, zemGPA_Hvid, 7742.9, zemGS_FactoryDefaults},
    {zemGE_1989, 12, zemGPA_hmid, 19176, zemGS_FactoryDefaults},
    {zemGE_1989, 12, zemGPA_hvid, 7189.9, zemGS_FactoryDefaults},
    {zemGE_1989, 12, zemGPA_bi, 0.1538, zemGS_FactoryDefaults},
    {zemGE_1989, 13, zemGPA_Mr, 2.0159, zemGS_FactoryDefaults},
    {zemGE_1989, 13, zemGPA_Gid, 0.0696, zemGS_FactoryDefaults},
    {zemGE_1989, 13, zemGPA_Hmid, 61022, zemGS_FactoryDefaults},
    {zemGE_1989, 13, zemGPA_Hvid, 324.2, zemGS_FactoryDefaults},
    {zemGE_1989, 13, zemGPA_hmid, 51566, zemGS_FactoryDefaults},
    {zemGE_1989, 13, zemGPA_hvid, 273.93, zemGS_FactoryDefaults},
    {zemGE_1989, 14, zemGPA_Mr, 18.0153, zemGS_FactoryDefaults},
    {zemGE_1989, 14, zemGPA_Gid, 0.62202, zemGS_FactoryDefaults},
    {zemGE_1989, 14, zemGPA_Hmid, 1059.8, zemGS_FactoryDefaults},
    {zemGE_1989, 14, zemGPA_Hvid, 50.312, zemGS_FactoryDefaults},
    {zemGE_1989, 14, zemGPA_bi, 0.0623, zemGS_FactoryDefaults},
    {zemGE_1989, 15, zemGPA_Mr, 34.08, zemGS_FactoryDefaults},
    {zemGE_1989, 15, zemGPA_Gid, 1.1767, zemGS_FactoryDefaults},
    {zemGE_1989, 15, zemGPA_Hmid, 7094.2, zemGS_FactoryDefaults},
    {zemGE_1989, 15, zemGPA_Hvid, 637.1, zemGS_FactoryDefaults},
    {zemGE_1989, 15, zemGPA_hmid, 6534, zemGS_FactoryDefaults},
    {zemGE_1989, 15, zemGPA_hvid, 586.8, zemGS_FactoryDefaults},
    {zemGE_1989, 15, zemGPA_bi, 0.0253, zemGS_FactoryDefaults},
    {zemGE_1989, 16, zemGPA_Mr, 28.01, zemGS_FactoryDefaults},
    {zemGE_1989, 16, zemGPA_Gid, 0.96711, zemGS_FactoryDefaults},
    {zemGE_1989, 16, zemGPA_Hmid, 4342, zemGS_FactoryDefaults},
    {zemGE_1989, 16, zemGPA_Hvid, 320.5, zemGS_FactoryDefaults},
    {zemGE_1989, 16, zemGPA_hmid, 4342, zemGS_FactoryDefaults},
    {zemGE_1989, 16, zemGPA_hvid, 320.5, zemGS_FactoryDefaults},
    {zemGE_1989, 16, zemGPA_bi, 0.0053, zemGS_FactoryDefaults},
    {zemGE_1989, 17, zemGPA_Mr, 4.0026, zemGS_FactoryDefaults},
    {zemGE_1989, 17, zemGPA_Gid, 0.1382, zemGS_FactoryDefaults},
    {zemGE_1989, 18, zemGPA_Mr, 39.948, zemGS_FactoryDefaults},
    {zemGE_1989, 18, zemGPA_Gid, 1.3793, zemGS_FactoryDefaults},
    {zemGE_1989, 18, zemGPA_bi, 0.0071, zemGS_FactoryDefaults},
    {zemGE_1989, 19, zemGPA_Mr, 28.0134, zemGS_FactoryDefaults},
    {zemGE_1989, 19, zemGPA_Gid, 0.96723, zemGS_FactoryDefaults},
    {zemGE_1989, 19, zemGPA_bi, 0.0044, zemGS_FactoryDefaults},
    {zemGE_1989, 20, zemGPA_Mr, 31.9988, zemGS_FactoryDefaults},
    {zemGE_1989, 20, zemGPA_Gid, 1.1048, zemGS_FactoryDefaults},
    {zemGE_1989, 20, zemGPA_bi, 0.0073, zemGS_FactoryDefaults},
    {zemGE_1989, 21, zemGPA_Mr, 44.01, zemGS_FactoryDefaults},
    {zemGE_1989, 21, zemGPA_Gid, 1.5196, zemGS_FactoryDefaults},
    {zemGE_1989, 21, zemGPA_bi, 0.0197, zemGS_FactoryDefaults},
    {zemGE_1989, 22, zemGPA_Mr, 86.177, zemGS_FactoryDefaults},
    {zemGE_1989, 22, zemGPA_Gid, 2.9755, zemGS_FactoryDefaults},
    {zemGE_1989, 22, zemGPA_Hmid, 20905, zemGS_FactoryDefaults},
    {zemGE_1989, 22, zemGPA_Hvid, 4747, zemGS_FactoryDefaults},
    {zemGE_1989, 22, zemGPA_hmid, 19355, zemGS_FactoryDefaults},
    {zemGE_1989, 22, zemGPA_hvid, 4395, zemGS_FactoryDefaults},
    {zemGE_1989, 22, zemGPA_bi, 0.08, zemGS_FactoryDefaults},
    {zemGE_1989, 23, zemGPA_Mr, 86.177, zemGS_FactoryDefaults},
    {zemGE_1989, 23, zemGPA_Gid, 2.9755, zemGS_FactoryDefaults},
    {zemGE_1989, 23, zemGPA_Hmid, 20918, zemGS_FactoryDefaults},
    {zemGE_1989, 23, zemGPA_Hvid, 4750, zemGS_FactoryDefaults},
    {zemGE_1989, 23, zemGPA_hmid, 19367, zemGS_FactoryDefaults},
    {zemGE_1989, 23, zemGPA_hvid, 4398, zemGS_FactoryDefaults},
    {zemGE_1989, 23, zemGPA_bi, 0.08, zemGS_FactoryDefaults},
    {zemGE_1989, 24, zemGPA_Mr, 86.177, zemGS_FactoryDefaults},
    {zemGE_1989, 24, zemGPA_Gid, 2.9755, zemGS_FactoryDefaults},
    {zemGE_1989, 24, zemGPA_Hmid, 20856, zemGS_FactoryDefaults},
    {zemGE_1989, 24, zemGPA_Hvid, 4736, zemGS_FactoryDefaults},
    {zemGE_1989, 24, zemGPA_hmid, 19306, zemGS_FactoryDefaults},
    {zemGE_1989, 24, zemGPA_hvid, 4384, zemGS_FactoryDefaults},
    {zemGE_1989, 24, zemGPA_bi, 0.08, zemGS_FactoryDefaults},
    {zemGE_1989, 25, zemGPA_Mr, 86.177, zemGS_FactoryDefaults},
    {zemGE_1989, 25, zemGPA_Gid, 2.9755, zemGS_FactoryDefaults},
    {zemGE_1989, 25, zemGPA_Hmid, 20897, zemGS_FactoryDefaults},
    {zemGE_1989, 25, zemGPA_Hvid, 4745, zemGS_FactoryDefaults},
    {zemGE_1989, 25, zemGPA_hmid, 19344, zemGS_FactoryDefaults},
    {zemGE_1989, 25, zemGPA_hvid, 4393, zemGS_FactoryDefaults},
    {zemGE_1989, 25, zemGPA_bi, 0.08, zemGS_FactoryDefaults},
    {zemGE_1989, 26, zemGPA_Mr, 28.054, zemGS_FactoryDefaults},
    {zemGE_1989, 26, zemGPA_Gid, 0.9686, zemGS_FactoryDefaults},
    {zemGE_1989, 26, zemGPA_Hmid, 21640, zemGS_FactoryDefaults},
    {zemGE_1989, 26, zemGPA_Hvid, 1600, zemGS_FactoryDefaults},
    {zemGE_1989, 26, zemGPA_hmid, 20278, zemGS_FactoryDefaults},
    {zemGE_1989, 26, zemGPA_hvid, 1499, zemGS_FactoryDefaults},
    {zemGE_1989, 26, zemGPA_bi, 0.02, zemGS_FactoryDefaults},
    {zemGE_1989, 27, zemGPA_Mr, 42.081, zemGS_FactoryDefaults},
    {zemGE_1989, 27, zemGPA_Gid, 1.4529, zemGS_FactoryDefaults},
    {zemGE_1989, 27, zemGPA_Hmid, 21039, zemGS_FactoryDefaults},
    {zemGE_1989, 27, zemGPA_Hvid, 2333, zemGS_FactoryDefaults},
    {zemGE_1989, 27, zemGPA_hmid, 19678, zemGS_FactoryDefaults},
    {zemGE_1989, 27, zemGPA_hvid, 2182, zemGS_FactoryDefaults},
    {zemGE_1989, 27, zemGPA_bi, 0.033, zemGS_FactoryDefaults},
    {zemGE_1989, 28, zemGPA_Mr, 56.108, zemGS_FactoryDefaults},
    {zemGE_1989, 28, zemGPA_Gid, 1.9372, zemGS_FactoryDefaults},
    {zemGE_1989, 28, zemGPA_Hmid, 20811, zemGS_FactoryDefaults},
    {zemGE_1989, 28, zemGPA_Hvid, 3077, zemGS_FactoryDefaults},
    {zemGE_1989, 28, zemGPA_hmid, 19450, zemGS_FactoryDefaults},
    {zemGE_1989, 28, zemGPA_hvid, 2876, zemGS_FactoryDefaults},
    {zemGE_1989, 28, zemGPA_bi, 0.046, zemGS_FactoryDefaults},
    {zemGE_1989, 29, zemGPA_Mr, 56.108, zemGS_FactoryDefaults},
    {zemGE_1989, 29, zemGPA_Gid, 1.9372, zemGS_FactoryDefaults},
    {zemGE_1989, 29, zemGPA_Hmid, 20811, zemGS_FactoryDefaults},
    {zemGE_1989, 29, zemGPA_Hvid, 3077, zemGS_FactoryDefaults},
    {zemGE_1989, 29, zemGPA_hmid, 19450, zemGS_FactoryDefaults},
    {zemGE_1989, 29, zemGPA_hvid, 2876, zemGS_FactoryDefaults},
    {zemGE_1989, 29, zemGPA_bi, 0.046, zemGS_FactoryDefaults},
    {zemGE_1989, 30, zemGPA_Mr, 56.108, zemGS_FactoryDefaults},
    {zemGE_1989, 30, zemGPA_Gid, 1.9372, zemGS_FactoryDefaults},
    {zemGE_1989, 30, zemGPA_Hmid, 20811, zemGS_FactoryDefaults},
    {zemGE_1989, 30, zemGPA_Hvid, 3077, zemGS_FactoryDefaults},
    {zemGE_1989, 30, zemGPA_hmid, 19450, zemGS_FactoryDefaults},
    {zemGE_1989, 30, zemGPA_hvid, 2876, zemGS_FactoryDefaults},
    {zemGE_1989, 30, zemGPA_bi, 0.046, zemGS_FactoryDefaults},
    {zemGE_1989, 31, zemGPA_Mr, 56.108, zemGS_FactoryDefaults},
    {zemGE_1989, 31, zemGPA_Gid, 1.9372, zemGS_FactoryDefaults},
    {zemGE_1989, 31, zemGPA_Hmid, 20811, zemGS_FactoryDefaults},
    {zemGE_1989, 31, zemGPA_Hvid, 3077, zemGS_FactoryDefaults},
    {zemGE_1989, 31, zemGPA_hmid, 19450, zemGS_FactoryDefaults},
    {zemGE_1989, 31, zemGPA_hvid, 2876, zemGS_FactoryDefaults},
    {zemGE_1989, 31, zemGPA_bi, 0.046, zemGS_FactoryDefaults},
    {zemGE_1989, 32, zemGPA_Mr, 72.15, zemGS_FactoryDefaults},
    {zemGE_1989, 32, zemGPA_Gid, 2.4912, zemGS_FactoryDefaults},
    {zemGE_1989, 32, zemGPA_Hmid, 21056, zemGS_FactoryDefaults},
    {zemGE_1989, 32, zemGPA_Hvid, 4003, zemGS_FactoryDefaults},
    {zemGE_1989, 32, zemGPA_hmid, 19469, zemGS_FactoryDefaults},
    {zemGE_1989, 32, zemGPA_hvid, 3702, zemGS_FactoryDefaults},
    {zemGE_1989, 32, zemGPA_bi, 0.062, zemGS_FactoryDefaults},
    {zemGE_1989, 36, zemGPA_Mr, 26.038, zemGS_FactoryDefaults},
    {zemGE_1989, 36, zemGPA_Gid, 0.899, zemGS_FactoryDefaults},
    {zemGE_1989, 36, zemGPA_Hmid, 21487, zemGS_FactoryDefaults},
    {zemGE_1989, 36, zemGPA_Hvid, 1474, zemGS_FactoryDefaults},
    {zemGE_1989, 36, zemGPA_hmid, 20753, zemGS_FactoryDefaults},
    {zemGE_1989, 36, zemGPA_hvid, 1424, zemGS_FactoryDefaults},
    {zemGE_1989, 36, zemGPA_bi, 0.021, zemGS_FactoryDefaults},
    {zemGE_1989, 37, zemGPA_Mr, 70.134, zemGS_FactoryDefaults},
    {zemGE_1989, 37, zemGPA_Gid, 2.4215, zemGS_FactoryDefaults},
    {zemGE_1989, 37, zemGPA_Hmid, 20364, zemGS_FactoryDefaults},
    {zemGE_1989, 37, zemGPA_Hvid, 3764, zemGS_FactoryDefaults},
    {zemGE_1989, 37, zemGPA_hmid, 19003, zemGS_FactoryDefaults},
    {zemGE_1989, 37, zemGPA_hvid, 3512, zemGS_FactoryDefaults},
    {zemGE_1989, 40, zemGPA_Mr, 84.161, zemGS_FactoryDefaults},
    {zemGE_1989, 40, zemGPA_Gid, 2.9059, zemGS_FactoryDefaults},
    {zemGE_1989, 40, zemGPA_Hmid, 20208, zemGS_FactoryDefaults},
    {zemGE_1989, 40, zemGPA_Hvid, 4482, zemGS_FactoryDefaults},
    {zemGE_1989, 40, zemGPA_hmid, 18847, zemGS_FactoryDefaults},
    {zemGE_1989, 40, zemGPA_hvid, 4180, zemGS_FactoryDefaults},
    {zemGE_2003, 0, zemGPA_Mr, 16.042, zemGS_Edition2003Rows},
    {zemGE_2003, 0, zemGPA_Gid, 0.55397, zemGS_Edition2003Rows},
    {zemGE_2003, 0, zemGPA_Hmid, 23892, zemGS_Edition2003Rows},
    {zemGE_2003, 0, zemGPA_Hvid, 1010, zemGS_Edition2003Rows},
    {zemGE_2003, 0, zemGPA_hvid, 909, zemGS_Edition2003Rows},
    {zemGE_2003, 0, zemGPA_bi, 0.0116, zemGS_Edition2003Rows},
    {zemGE_2003, 1, zemGPA_Mr, 30.069, zemGS_Edition2003Rows},
    {zemGE_2003, 1, zemGPA_Gid, 1.0383, zemGS_Edition2003Rows},
    {zemGE_2003, 1, zemGPA_Hmid, 22334, zemGS_Edition2003Rows},
    {zemGE_2003, 1, zemGPA_Hvid, 1769.7, zemGS_Edition2003Rows},
    {zemGE_2003, 1, zemGPA_hvid, 1619, zemGS_Edition2003Rows},
    {zemGE_2003, 1, zemGPA_bi, 0.0238, zemGS_Edition2003Rows},
    {zemGE_2003, 19, zemGPA_Mr, 28.013, zemGS_Edition2003Rows},
    {zemGE_2003, 19, zemGPA_Gid, 0.9673, zemGS_Edition2003Rows},
    {zemGE_2003, 19, zemGPA_bi, 0.00442, zemGS_Edition2003Rows},
    {zemGE_2003, 21, zemGPA_Mr, 44.01, zemGS_Edition2003Rows},
    {zemGE_2003, 21, zemGPA_Gid, 1.5197, zemGS_Edition2003Rows},
    {zemGE_2003, 21, zemGPA_bi, 0.0195, zemGS_Edition2003Rows},
    {zemGE_2003, 2, zemGPA_Mr, 44.096, zemGS_Textbook2003Quote},
    {zemGE_2003, 3, zemGPA_Mr, 58.122, zemGS_Textbook2003Quote},
    {zemGE_2003, 4, zemGPA_Mr, 58.122, zemGS_Textbook2003Quote},
    {zemGE_2003, 5, zemGPA_Mr, 72.149, zemGS_Textbook2003Quote},
    {zemGE_2003, 6, zemGPA_Mr, 72.149, zemGS_Textbook2003Quote},
};
// The header declares the table without a bound, so sizeof works on it only here, after its
// initialiser. Other sources have to use this count. It follows the table when rows are added or
// removed, and as a constant expression it is set before any static constructor runs.
const size_t zemGpaEditionValueCount = sizeof zemGpaEditionValues / sizeof zemGpaEditionValues[0];

// Gives a pointer to a string literal, so the text lives for the whole run, must not be freed and
// is never null.
const char* zemGpaSourceText(zemGpaSource source)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a source is added to the enumeration.
    switch (source)
    {
    // Every 1989 row carries this source.
    case zemGS_FactoryDefaults:
        return "factory defaults of the unit's preset data (GPA 2145-1989)";
    // Carried by the 2003 rows of components 0, 1, 19 and 21. These fill their masks completely:
    // six values each for 0 and 1, three each for 19 and 21.
    case zemGS_Edition2003Rows:
        return "GPA 2145-2003, rows of methane, ethane, nitrogen and carbon dioxide";
    // Carried by five 2003 rows, the Mr of components 2 to 6.
    case zemGS_Textbook2003Quote:
        return "Fundamentals of Natural Gas Processing (2006), Table B.1, quoting GPA 2145-2003";
    }
    // Reached only by a value outside the enumeration, such as a number cast to it. An empty text
    // can still be printed or joined, which a null pointer could not.
    return "";
}

// Answers from the mask alone, so true means that the edition gives the cell, not that a row for
// it is held. The arguments are checked here, and an out-of-range component or group counts as not
// supplied.
bool zemGpaEditionHasCell(zemGpaEdition edition, int component, zemGpaGroup group)
{
    // Has to come before the mask is read: a component outside 0 to 54 would index outside the
    // array, and a negative or very large shift count is undefined. The group is checked too,
    // since an enum value can come from a cast integer, as in the loops below.
    if (component < 0 || component >= zemGAS_COMPONENT_COUNT || group < 0 || group >= zemGPA_GROUP_COUNT)
        return false;
    // Moves the group's bit to the lowest place and tests it. For component 14 the mask is 0x4F:
    // shifted by 4 it gives 0x04, whose lowest bit is 0, so hvid is not supplied; shifted by 6 it
    // gives 0x01, so bi is.
    return (MaskOf(edition)[component] >> int(group)) & 1;
}

// A result of 0 can mean an argument out of range, a cell the edition does not supply or a
// supplied cell without a row. A caller that has to tell these apart asks zemGpaEditionHasCell or
// zemIsGpaEditionComplete as well.
double zemGpaEditionCell(zemGpaEdition edition, int component, zemGpaGroup group)
{
    // The mask takes precedence over the rows: a row whose bit is clear is ignored and its cell
    // stays 0.
    if (!zemGpaEditionHasCell(edition, component, group))
        return 0;
    const zemGpaEditionValue* v = Find(edition, component, group);
    // Null is possible here only for a cell whose mask bit is set but which has no row.
    // zemApplyGpaEdition does not meet this case, because it refuses an incomplete edition
    // beforehand.
    return v ? v->value : 0;
}

// Checks in one direction only: each set mask bit needs a row, but a row without a mask bit goes
// unnoticed. It stops at the first gap.
bool zemIsGpaEditionComplete(zemGpaEdition edition)
{
    // Covers 55 components by 7 groups, 385 cells, and searches the rows only where the mask bit
    // is set. The 1989 rows pass throughout. For 2003, components 0 and 1 pass with six rows each;
    // component 2 has mask 0x5F but a row for Mr alone, so the scan ends there with false.
    for (int c = 0; c < zemGAS_COMPONENT_COUNT; ++c)
        for (int g = 0; g < zemGPA_GROUP_COUNT; ++g)
            if (zemGpaEditionHasCell(edition, c, zemGpaGroup(g)) && !Find(edition, c, zemGpaGroup(g)))
                return false;
    return true;
}

// True means that each cell was handed to the callback; since the callback returns nothing, a
// failure it keeps to itself is not seen here. The stream number is not checked in this function
// but goes straight into the building of the key.
bool zemApplyGpaEdition(zemGpaEdition edition, int stream, const std::function<void(uint32_t key, double value)>& write)
{
    // Tested before the first write, so that a refused edition leaves the stream's earlier values
    // whole instead of mixing them with part of a new set.
    if (!zemIsGpaEditionComplete(edition))
        return false;
    // Cells the edition does not supply are written too, as 0, or values from an earlier filling
    // would survive beside the new ones: with 1989, bi of component 13 and all seven groups of
    // component 33 are sent as 0. The order is the seven groups of component 0, then those of
    // component 1, and so on. The callback runs inside this loop and must not be empty, since
    // calling an empty std::function throws.
    for (int c = 0; c < zemGAS_COMPONENT_COUNT; ++c)
        for (int g = 0; g < zemGPA_GROUP_COUNT; ++g)
            write(zemStreamIdKey(zemGpaIdNumber(zemGpaGroup(g), c), stream),
                  zemGpaEditionCell(edition, c, zemGpaGroup(g)));
    return true;
}
