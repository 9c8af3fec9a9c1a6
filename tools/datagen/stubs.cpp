/*
 * Satisfies the linker for WriteMusic with an empty body, so calls write nothing.
 */
#include "content.h"
namespace datagen {
void WriteMusic(const std::string&) {}
}
