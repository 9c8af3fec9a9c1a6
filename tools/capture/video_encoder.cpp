// Runs ffmpeg as a child with posix_spawnp and an explicit argument vector,
// so no file name passes through a shell; every file name is given with the
// "file:" prefix so ffmpeg never reads it as an option or another protocol.
#include "video_encoder.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "state/frame.h"

extern char** environ;

namespace brommel::capture {

namespace {

std::string Lowercase(std::string Text) {
  for (char& c : Text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return Text;
}

bool EndsWith(const std::string& Text, const std::string& Suffix) {
  return Text.size() >= Suffix.size() &&
         Text.compare(Text.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
}

std::string Seconds(std::int64_t Frames, std::int32_t Fps) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(Frames) / Fps);
  return text;
}

}  // namespace

std::vector<std::string> EncoderArguments(const VideoSettings& Settings) {
  const std::string name = Lowercase(Settings.FileName);
  const bool webm = EndsWith(name, ".webm");
  const bool quickTime = EndsWith(name, ".mp4") || EndsWith(name, ".m4v") || EndsWith(name, ".mov");
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel",
                                   "error",  "-nostdin",     "-y"};
  // Input 0: the frames, bytes B, G, R and an unused top byte per pixel.
  args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", "bgr0", "-video_size",
                           std::to_string(ScreenWidth * Settings.Scale) + "x" +
                               std::to_string(ScreenHeight * Settings.Scale),
                           "-framerate", std::to_string(Settings.Fps), "-i", "pipe:0"});
  // Input 1: the soundtrack from time 0; padded with silence to the video's end.
  args.insert(args.end(), {"-i", "file:" + Settings.SoundtrackFile});
  std::string filter = "[1:a]apad[music]";
  std::string audio = "[music]";
  if (Settings.LoopStart) {
    // Input 2: the sample, repeated without end from its start time on and
    // added to the music as the player's mixer adds them.
    args.insert(args.end(), {"-stream_loop", "-1", "-i", "file:" + Settings.LoopFile});
    filter += ";[2:a]adelay=delays=" + std::to_string(*Settings.LoopStart) +
              ":all=1[loop];[music][loop]amix=inputs=2:duration=longest:dropout_transition=0:"
              "normalize=0[mix]";
    audio = "[mix]";
  }
  // 44100 Hz, the rate the player mixes at.
  args.insert(args.end(),
              {"-filter_complex", filter, "-map", "0:v", "-map", audio, "-ar", "44100"});
  // Constant quality, so that every frame keeps its pixel edges whatever its
  // motion, and 4:2:0 colour, which every player and video site takes.
  if (webm) {
    args.insert(args.end(), {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-pix_fmt", "yuv420p",
                             "-row-mt", "1", "-c:a", "libopus", "-b:a", "160k"});
  } else {
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-tune", "animation", "-crf",
                             "16", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k"});
  }
  if (quickTime) args.insert(args.end(), {"-movflags", "+faststart"});
  args.insert(args.end(),
              {"-t", Seconds(Settings.FrameCount, Settings.Fps), "file:" + Settings.FileName});
  return args;
}

bool VideoEncoder::Available() {
  return true;
}

VideoEncoder::~VideoEncoder() {
  if (input_ >= 0) close(input_);
  if (child_ > 0) {
    kill(child_, SIGTERM);
    int status = 0;
    waitpid(child_, &status, 0);
  }
}

void VideoEncoder::Start(const VideoSettings& Settings) {
  const std::vector<std::string> args = EncoderArguments(Settings);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads frames on its standard input; its standard output goes to
  // our standard error so that only CRC lines reach our standard output.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  pid_t child = -1;
  const int error = posix_spawnp(&child, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[0]);
  if (error != 0) {
    close(pipeEnds[1]);
    throw std::runtime_error(std::string("cannot start ffmpeg: ") + std::strerror(error));
  }
  child_ = child;
  input_ = pipeEnds[1];
}

void VideoEncoder::WriteFrame(std::span<const Pixel> Pixels) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(Pixels.data());
  std::size_t left = Pixels.size_bytes();
  while (left > 0) {
    const ssize_t written = write(input_, bytes, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(errno == EPIPE
                                   ? "ffmpeg stopped before the last frame"
                                   : std::string("cannot feed ffmpeg: ") + std::strerror(errno));
    }
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
}

void VideoEncoder::Finish() {
  close(input_);
  input_ = -1;
  int status = 0;
  while (waitpid(child_, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for ffmpeg");
  }
  child_ = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("ffmpeg failed to encode the video");
  }
}

}  // namespace brommel::capture
