#include "text/words.h"

#include "scan/finder.h"
