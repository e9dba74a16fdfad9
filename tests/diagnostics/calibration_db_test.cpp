#include "calibration_fixture.h"
