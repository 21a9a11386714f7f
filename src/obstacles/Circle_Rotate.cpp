// Circle_Rotate has no behaviour: the header is the whole class.
#include "obstacles/Circle_Rotate.h"
