#pragma once
// Enumerations shared by the component library.

enum TMMBits { b8Bit, b16Bit };
enum TMMMode { mMono, mStereo };
enum TMMChannel { chBoth, chLeft, chRight };
enum TMMSampleRate { sr11025, sr22050, sr44100 };
enum TMMTimeFormats { tfMillisecond, tfByte, tfSample };
enum TMMCBMode { cmWindow, cmCallback, cmThread };
