// The MDF-e TX2 text of the centre.

#include "U_eDoc_Nativo.h"
