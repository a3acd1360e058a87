/*
 * Holds the constant table that gives each gas component its row label, id name suffix and family.
 * zemGasDataIdNumber turns a row's index and family into an id number, and zemGasFamilyStart and
 * zemGasFamilySize describe each family as one unbroken run of rows. A row's position, index and
 * family therefore have to agree, with the standard rows first and the extended ones after them.
 */
#include "ids/zemGasComponents.h"

// The family is set by the macro and not worked out from the index, so this one fits rows 0 to 21
// only. A row 22 made with it would get the number 472 + 22 = 494, which is already methane's
// zemGDC_Max.
#define ZEM_STD(i, label, suffix)                                                                                      \
    {                                                                                                                  \
        i, label, suffix, zemGF_Standard                                                                               \
    }
// For the rows from 22 on, whose numbers count from the start of their family: row 23 in
// zemGDC_Max is 582 + 33 + 23 - 22 = 616.
#define ZEM_EXT(i, label, suffix)                                                                                      \
    {                                                                                                                  \
        i, label, suffix, zemGF_Extended                                                                               \
    }

// The declared size fixes 55 rows: one too many does not compile, but one too few does, and leaves
// a last row with a null label and suffix.
const zemGasComponent zemGasComponents[zemGAS_COMPONENT_COUNT] = {
    ZEM_STD(0, "Methane:", "C1H4"),
    ZEM_STD(1, "Ethane:", "C2H6"),
    ZEM_STD(2, "Propane:", "C3H8"),
    ZEM_STD(3, "iButane:", "IC4H10"),
    ZEM_STD(4, "nButane:", "NC4H10"),
    ZEM_STD(5, "iPentane:", "IC5H12"),
    ZEM_STD(6, "nPentane:", "NC5H12"),
    ZEM_STD(7, "neoPentane:", "NEOC5H12"),
    ZEM_STD(8, "nHexane:", "NC6H14"),
    ZEM_STD(9, "nHeptane:", "NC7H16"),
    ZEM_STD(10, "nOctane:", "NC8H18"),
    ZEM_STD(11, "nNonane:", "NC9H20"),
    ZEM_STD(12, "nDecane:", "NC10H22"),
    ZEM_STD(13, "Hydrogen:", "H2"),
    ZEM_STD(14, "Water:", "H2O"),
    ZEM_STD(15, "Hydrogen Sulphide:", "H2S"),
    ZEM_STD(16, "Carbon Monoxide:", "CO"),
    ZEM_STD(17, "Helium:", "HE"),
    ZEM_STD(18, "Argon:", "AR"),
    ZEM_STD(19, "Nitrogen:", "N2"),
    ZEM_STD(20, "Oxygen:", "O2"),
    ZEM_STD(21, "Carbon Dioxide:", "CO2"),
    ZEM_EXT(22, "2 Methylpentane:", "IC6H14"),
    ZEM_EXT(23, "3 Methylpentane:", "MC6H14"),
    ZEM_EXT(24, "2,2 Dimethylbutane:", "NEOC6H14"),
    ZEM_EXT(25, "2,3 Dimethylbutane:", "DC6H14"),
    ZEM_EXT(26, "Ethylene:", "C2H4"),
    ZEM_EXT(27, "Propylene:", "C3H6"),
    ZEM_EXT(28, "1 Butene:", "C4H8"),
    ZEM_EXT(29, "cis 2 Butene:", "CC4H8"),
    ZEM_EXT(30, "trans 2 Butene:", "TC4H8"),
    ZEM_EXT(31, "2 Methylpropene:", "IC4H8"),
    ZEM_EXT(32, "1 Pentene:", "PC5H10"),
    ZEM_EXT(33, "Propadiene:", "C3H4"),
    ZEM_EXT(34, "1,2 Butadiene:", "AC4H6"),
    ZEM_EXT(35, "1,3 Butadiene:", "BC4H6"),
    ZEM_EXT(36, "Acetylene:", "C2H2"),
    ZEM_EXT(37, "Cyclopentane:", "CC5H10"),
    ZEM_EXT(38, "Methylcyclopentane:", "MC6H12"),
    ZEM_EXT(39, "Ethylcyclopentane:", "EC6H12"),
    ZEM_EXT(40, "Cyclohexane:", "C6H12"),
    ZEM_EXT(41, "Methylcyclohexane:", "MC7H14"),
    ZEM_EXT(42, "Ethylcyclohexane:", "EC8H16"),
    ZEM_EXT(43, "Benzene:", "C6H6"),
    ZEM_EXT(44, "Toluene:", "C7H8"),
    ZEM_EXT(45, "Ethylbenzene:", "EC8H10"),
    ZEM_EXT(46, "0 Xylene:", "C8H10"),
    ZEM_EXT(47, "Methanol:", "CH3OH"),
    ZEM_EXT(48, "Methanethiol:", "CH4S"),
    ZEM_EXT(49, "Ammonia:", "NH3"),
    ZEM_EXT(50, "Hydrogen Cyanide:", "HCN"),
    ZEM_EXT(51, "Carbonyl sulphide:", "OCS"),
    ZEM_EXT(52, "Carbon disulphide:", "CS2"),
    ZEM_EXT(53, "Neon:", "NE"),
    ZEM_EXT(54, "Sulfur Dioxide:", "SO2"),
};

#undef ZEM_STD
#undef ZEM_EXT
