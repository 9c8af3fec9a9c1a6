// The content generator's parts: each writes one group of data files into
// the output folder. All of them are pure functions of their constants.
#pragma once

#include <string>

namespace datagen {

// Direction of the sun, shared by the sky picture and the baked terrain light:
// azimuth from +z (forward) towards +x (right), elevation above the horizon.
constexpr double SunAzimuth = -1.75;
constexpr double SunElevation = 0.5;

// scene2_bublo.raw, scene2.map, scene2_totalmap.png, scene2.camera and the
// scene 3 counterparts scene3_canava.raw, scene3.map, scene3_totalmap.png,
// scene3.camera. Throws if a camera path comes too close to its terrain.
void WriteLandscapes(const std::string& dir);
// sky.object and scene2_sky.png.
void WriteSky(const std::string& dir);
// scene1_cutsphere.mesh and scene1_reflection.png.
void WriteMirrorObject(const std::string& dir);
// weight.dat.
void WriteWarpField(const std::string& dir);
// The title screens, captions, logo, text lines, overlays, animation frames,
// night background and list.
void WritePictures(const std::string& dir);
// kwer_murkel_theme.mp3 and loop.wav.
void WriteMusic(const std::string& dir);

}  // namespace datagen
