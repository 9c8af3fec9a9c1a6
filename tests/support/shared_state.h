// Puts the whole shared state back to how a fresh process starts: every
// buffer, list, table and scalar zero. Tests that load a data set or compare
// against a separate process start from here, since buffers keep what
// earlier tests left (StagingImage residue, camera keys past Count, ...).
#pragma once

namespace brommel::testing {

void ResetSharedState();

}  // namespace brommel::testing
