#include "sound/tune_player.h"
