#include "console/key_string.h"
