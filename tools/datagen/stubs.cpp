#include "content.h"
namespace datagen {
void WriteMirrorObject(const std::string&) {}
void WriteWarpField(const std::string&) {}
void WritePictures(const std::string&) {}
void WriteMusic(const std::string&) {}
}
