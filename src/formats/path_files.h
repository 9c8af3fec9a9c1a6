// Readers of the camera-path and weight files. Numbers that are missing read
// as 0; key counts outside 2..998 and weight entries outside 0..196607 are
// refused with DataError.
#pragma once

#include <string>

#include "state/camera_path.h"

namespace brommel {

void LoadCameraPath(CameraPath& Path, const std::string& FileName);
// Fills WarpTargets and WarpSources.
void LoadWeights(const std::string& FileName);

}  // namespace brommel
