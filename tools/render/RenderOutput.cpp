#include "tools/render/RenderOutput.h"

#include <cstdlib>

#include "engine/Errors.h"
#include "engine/MMWaveOut.h"
#include "platform/msgloop/MessageQueue.h"

void PlayToWaveFile(TMMDSPComponent& Last, const std::string& Path, int32_t BufferSize) {
  // The capture device writes what it plays; ",fast" takes away the real-time pacing.
  setenv("TARQ_AUDIO_DEVICE", ("capture:" + Path + ",fast").c_str(), 1);
  std::string error;
  TMMWaveOut out;
  out.OnError = [&](TComponent*) { error = "wave output failed (" + std::to_string(out.LastError()) + ")"; };
  out.SetInput(&Last);
  out.SetCallBackMode(cmThread);
  out.SetBufferSize(BufferSize);
  // As many buffers as the player queues for files.
  out.SetNumBuffers(32);
  out.Start();
  PumpUntil([&] { return !out.InState(wosPlay); }, 24 * 3600 * 1000);
  PumpMessages();
  out.Close();
  if (!error.empty()) throw EMMWaveOutError(error);
}
