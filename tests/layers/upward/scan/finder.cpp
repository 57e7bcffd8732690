#include "scan/finder.h"

#include "gadgets/thing.h"
