#pragma once
// Enumerations shared by the component library.

// Setters refuse values outside these two, which a stored setting or a caller may hold; with
// the underlying type fixed, such a value is a valid object to compare rather than undefined.
enum TMMBits : int { b8Bit, b16Bit };
enum TMMMode : int { mMono, mStereo };
enum TMMChannel { chBoth, chLeft, chRight };
enum TMMSampleRate { sr11025, sr22050, sr44100 };
enum TMMTimeFormats { tfMillisecond, tfByte, tfSample };
enum TMMCBMode { cmWindow, cmCallback, cmThread };
