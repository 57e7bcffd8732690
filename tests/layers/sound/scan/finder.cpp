#include "scan/finder.h"

#include "text/words.h"
