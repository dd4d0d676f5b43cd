#pragma once
// The layer entry points the driver calls, in its fixed order.
#include "landscape/landscape.h"
#include "planets/big_planet.h"
#include "planets/moons.h"
#include "sky/clouds.h"
#include "sky/comet.h"
#include "sky/galaxy.h"
#include "sky/sky.h"
#include "sky/suns.h"
