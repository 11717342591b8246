/*
 * Implements the cdda_ entry points over the libcdio function table loaded at run time. Each
 * handle from cdda_Init maps, in a global table, to a shared instance that holds the drive list,
 * the selected drive, any drive object kept open and any running copy; most calls look the
 * instance up and work under its mutex. A call either uses the drive object kept open by
 * cdda_OpenDevice or a copy, or opens the drive just for itself through WithDrive, so that a
 * changed disc is seen. Disc images open through a cue-sheet fix that OpenCdio makes and CloseCdio
 * removes, so the two calls must stay paired. A block copy needs an Init call, then block reads,
 * then a Done call; burst copies read sectors directly, while sync copies read through the
 * paranoia reader.
 */
#include "platform/cdda/Cdda.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/cdda/CdDrives.h"
#include "platform/cdda/CdioLibrary.h"
#include "platform/cdda/CueSheet.h"

namespace {

constexpr int32_t kVersion = 0x0100;
// A disc image reads as fast as the file system; it answers like a 40x drive.
constexpr uint16_t kImageMaxSpeed = 7056;
// Frames per request to a real drive: larger transfers are refused by some drives.
constexpr int32_t kDeviceReadFrames = 26;

// Which block copy is running on an instance; at most one at a time, and a Start or Done call for
// one kind refuses or replaces the other.
enum TCopyKind { ckNone, ckBurst, ckSync };

// All state of one handle; every field is read and written only while Lock is held.
struct TInstance {
  std::mutex Lock;
  // The function table copied at cdda_Init; optional entries such as get_tray_status and the
  // CD-Text language calls are tested for null before use.
  TCdioLibrary L{};
  // Set from cdda_Init's Flag: devices are then opened with the "MMC_RDWR" access mode instead of
  // a plain open.
  bool Generic = false;  // real drives through SCSI pass-through
  std::vector<TCdDrive> Drives;
  // Index into Drives; -1 until cdda_SetDeviceID picks a drive, which makes Current answer null.
  int32_t Drive = -1;
  TCDDeviceType Type = dtAUTO;
  // Stays open across calls until cdda_CloseDevice, a drive change, cdda_LoadMedia or cdda_Done
  // closes it; StartCopy also leaves the drive it opens here.
  CdIo_t* Cdio = nullptr;  // the drive opened with cdda_OpenDevice
  // Filled only for images; must go through RemoveCueFix whenever Cdio is destroyed.
  TCueFix Cue;
  // CDDA_DEFAULT_SPEED means "as fast as possible"; reset when another drive is selected.
  uint16_t Speed = CDDA_DEFAULT_SPEED;
  TCopyKind Copy = ckNone;
  // Copy window: blocks of BlockFrames frames are read from NextFrame up to, but not including,
  // EndFrame.
  int32_t BlockFrames = 0;
  int32_t NextFrame = 0;
  int32_t EndFrame = 0;
  // Used only by sync copies; both are built on Cdio, so Cdio must outlive them.
  cdrom_drive_t* Paranoid = nullptr;
  cdrom_paranoia_t* Paranoia = nullptr;

  const TCdDrive* Current() const {
    return Drive >= 0 && Drive < static_cast<int32_t>(Drives.size()) ? &Drives[Drive] : nullptr;
  }
};
using PInstance = std::shared_ptr<TInstance>;

// Guards gHandles and gNextHandle only; it is never held while an instance lock is taken, so the
// two locks cannot deadlock.
std::mutex gHandlesLock;
std::map<uint32_t, PInstance> gHandles;
// Starts at 1 because cdda_Init answers 0 on failure.
uint32_t gNextHandle = 1;

// Returns a shared pointer, so an instance erased by cdda_Done stays alive for a call that found
// it earlier.
PInstance Find(uint32_t Handle) {
  std::lock_guard<std::mutex> guard(gHandlesLock);
  const auto it = gHandles.find(Handle);
  return it == gHandles.end() ? nullptr : it->second;
}

// Runs Body on the instance under its lock; an unknown handle answers CDDA_ERR_HANDLE.
template <typename F>
int32_t WithInstance(uint32_t Handle, F Body) {
  PInstance instance = Find(Handle);
  if (!instance) return CDDA_ERR_HANDLE;
  std::lock_guard<std::mutex> guard(instance->Lock);
  return Body(*instance);
}

// Opens the current drive: a disc image must exist and parse; a device must open (the
// disc is checked separately, so that an empty drive can still be ejected or closed).
int32_t OpenCdio(TInstance& I, CdIo_t*& Cdio, TCueFix& Cue) {
  // A drive must be selected; an index out of range also counts as none.
  const TCdDrive* drive = I.Current();
  if (drive == nullptr) return CDDA_ERR_NO_DRIVE;
  if (drive->IsImage) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(drive->Path, ec)) return CDDA_ERR_NO_DISC;
    // The image is opened through Cue.OpenPath, which FixCueFileCase may point at a fixed copy
    // rather than the original file.
    Cue = FixCueFileCase(drive->Path);
    Cdio = I.L.open(Cue.OpenPath.c_str(), DRIVER_UNKNOWN);
    const track_t tracks = Cdio != nullptr ? I.L.get_num_tracks(Cdio) : static_cast<track_t>(CDIO_INVALID_TRACK);
    // Zero or invalid tracks means libcdio did not read the file as a CD, so the object and the
    // cue fix are dropped again.
    if (tracks == CDIO_INVALID_TRACK || tracks == 0) {
      if (Cdio != nullptr) I.L.destroy(Cdio);
      Cdio = nullptr;
      RemoveCueFix(Cue);
      return CDDA_ERR_DAMAGED_IMAGE;
    }
    return CDDA_OK;
  }
  // Opening a device does not need a disc; emptiness is tested by HasDisc.
  Cdio = I.Generic ? I.L.open_am(drive->Path.c_str(), DRIVER_DEVICE, "MMC_RDWR")
                   : I.L.open(drive->Path.c_str(), DRIVER_DEVICE);
  return Cdio != nullptr ? CDDA_OK : CDDA_ERR_OPEN_DEVICE;
}

// Safe to call twice or on nothing: it tests Cdio and always resets it, and RemoveCueFix takes an
// empty fix.
void CloseCdio(TInstance& I, CdIo_t*& Cdio, TCueFix& Cue) {
  if (Cdio != nullptr) I.L.destroy(Cdio);
  Cdio = nullptr;
  RemoveCueFix(Cue);
}

bool HasDisc(TInstance& I, CdIo_t* Cdio) {
  const track_t tracks = I.L.get_num_tracks(Cdio);
  return tracks != CDIO_INVALID_TRACK && tracks > 0;
}

// Runs Body with the drive open: the one opened by cdda_OpenDevice, or a fresh one for this
// call (so that a changed disc is seen). NeedDisc refuses an empty drive first.
template <typename F>
int32_t WithDrive(TInstance& I, bool NeedDisc, F Body) {
  // A drive held open is reused as is; NeedDisc still asks it for tracks each time.
  if (I.Cdio != nullptr) {
    if (NeedDisc && !HasDisc(I, I.Cdio)) return CDDA_ERR_NO_DISC;
    return Body(I.Cdio);
  }
  CdIo_t* cdio = nullptr;
  TCueFix cue;
  int32_t result = OpenCdio(I, cdio, cue);
  // The temporary drive object is closed on every path, including a Body error.
  if (result == CDDA_OK) result = NeedDisc && !HasDisc(I, cdio) ? CDDA_ERR_NO_DISC : Body(cdio);
  CloseCdio(I, cdio, cue);
  return result;
}

bool IsImage(const TInstance& I) { return I.Current() != nullptr && I.Current()->IsImage; }

lsn_t LeadOut(TInstance& I, CdIo_t* Cdio) { return I.L.get_track_lsn(Cdio, CDIO_CDROM_LEADOUT_TRACK); }

// Frames to packed MSF, minutes in the low byte; for example 4650 frames gives 1 minute, 2 seconds
// (62 % 60) and 0 frames, so 0x0201; minutes are cut to 8 bits.
uint32_t PackMSF(int32_t Frame) {
  return static_cast<uint32_t>(Frame / 4500 & 0xFF) | static_cast<uint32_t>(Frame / 75 % 60) << 8 |
         static_cast<uint32_t>(Frame % 75) << 16;
}
// Inverse of PackMSF: 0x0201 gives 0 + 75 * 2 + 4500 * 1 = 4650.
int32_t UnpackMSF(uint32_t MSF) {
  return static_cast<int32_t>((MSF >> 16 & 0xFF) + 75 * (MSF >> 8 & 0xFF) + 4500 * (MSF & 0xFF));
}
// Two packed decimal digits: 0x42 gives 42.
int32_t FromBCD(uint8_t Value) { return (Value >> 4) * 10 + (Value & 0x0F); }

int32_t ReadFrames(TInstance& I, CdIo_t* Cdio, char* Buffer, int32_t First, int32_t Frames) {
  // The whole range must end at or before the lead-out; Frames of 0 reads nothing and succeeds.
  if (First < 0 || Frames < 0 || First + Frames > LeadOut(I, Cdio)) return CDDA_ERR_RANGE;
  // Images read the whole range in one request; devices read kDeviceReadFrames at a time, so 60
  // frames become requests of 26, 26 and 8.
  const int32_t step = IsImage(I) ? Frames : kDeviceReadFrames;
  for (int32_t done = 0; done < Frames;) {
    const int32_t n = std::min(step, Frames - done);
    // Each chunk lands right after the previous one: done frames times 2352 bytes into Buffer.
    if (I.L.read_audio_sectors(Cdio, Buffer + static_cast<size_t>(done) * CDDA_FRAME_BYTES, First + done,
                               static_cast<uint32_t>(n)) != DRIVER_OP_SUCCESS)
      return CDDA_ERR_READ;
    done += n;
  }
  return CDDA_OK;
}

int32_t StartCopy(uint32_t Handle, TCopyKind Kind, int32_t BlockFrames, int32_t First, int32_t Frames);

// The paranoia object is freed before the drive layer it was built on; the cdio object itself
// stays open and owned by the instance.
void EndSync(TInstance& I) {
  if (I.Paranoia != nullptr) I.L.paranoia_free(I.Paranoia);
  if (I.Paranoid != nullptr) I.L.cddap_close_no_free_cdio(I.Paranoid);
  I.Paranoia = nullptr;
  I.Paranoid = nullptr;
}

void EndCopy(TInstance& I) {
  EndSync(I);
  I.Copy = ckNone;
}

// Paranoia reads through the cdda layer, which needs the drive kept open for the copy.
int32_t BeginSync(TInstance& I, int32_t First) {
  // Built on I.Cdio, so StartCopy opens the drive before calling this.
  I.Paranoid = I.L.cddap_identify_cdio(I.Cdio, CDDA_MESSAGE_FORGETIT, nullptr);
  if (I.Paranoid == nullptr) return CDDA_ERR_PARANOIA;
  if (I.L.cddap_open(I.Paranoid) != 0) {
    EndSync(I);
    return CDDA_ERR_PARANOIA;
  }
  // Audio CD data is little-endian by definition; guessing it from the music can go wrong.
  I.Paranoid->bigendianp = 0;
  I.Paranoia = I.L.paranoia_init(I.Paranoid);
  if (I.Paranoia == nullptr) {
    EndSync(I);
    return CDDA_ERR_PARANOIA;
  }
  // Full checking with the never-skip bit cleared, so paranoia may give up on an unreadable spot
  // rather than retry without end.
  I.L.paranoia_modeset(I.Paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
  // Later paranoia_read calls deliver consecutive frames from First, which is how ReadCopyBlock
  // keeps pace with NextFrame.
  I.L.paranoia_seek(I.Paranoia, First, SEEK_SET);
  return CDDA_OK;
}

int32_t ReadCopyBlock(uint32_t Handle, TCopyKind Kind, void* Buffer) {
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    if (Buffer == nullptr) return CDDA_ERR_PARAM;
    // A block read of the other kind, or after cdda_Done, CloseDevice or a drive change, finds no
    // copy.
    if (I.Copy != Kind || I.Cdio == nullptr) return CDDA_ERR_NO_COPY;
    if (I.NextFrame >= I.EndFrame) return CDDA_ERR_COPY_DONE;
    // The last block may be short: BlockFrames 10 over 25 frames gives 10, 10, 5, then
    // CDDA_ERR_COPY_DONE. Buffer must hold BlockFrames * 2352 bytes.
    const int32_t frames = std::min(I.BlockFrames, I.EndFrame - I.NextFrame);
    auto* out = static_cast<char*>(Buffer);
    if (Kind == ckBurst) {
      const int32_t result = ReadFrames(I, I.Cdio, out, I.NextFrame, frames);
      if (result != CDDA_OK) return result;
    } else {
      for (int32_t k = 0; k < frames; ++k) {
        // Each call returns one frame; the data is copied at once into the caller's buffer.
        const int16_t* frame = I.L.paranoia_read(I.Paranoia, nullptr);
        if (frame == nullptr) return CDDA_ERR_READ;
        std::memcpy(out + static_cast<size_t>(k) * CDDA_FRAME_BYTES, frame, CDDA_FRAME_BYTES);
      }
    }
    // Only advanced after the whole block was read.
    I.NextFrame += frames;
    return CDDA_OK;
  });
}

int32_t StartCopy(uint32_t Handle, TCopyKind Kind, int32_t BlockFrames, int32_t First, int32_t Frames) {
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    // A new copy replaces any earlier one of either kind.
    if (BlockFrames < 1 || First < 0 || Frames < 0) return CDDA_ERR_PARAM;
    EndCopy(I);
    if (I.Cdio == nullptr) {
      const int32_t opened = OpenCdio(I, I.Cdio, I.Cue);
      if (opened != CDDA_OK) return opened;
    }
    if (!HasDisc(I, I.Cdio)) return CDDA_ERR_NO_DISC;
    // Checked before the copy starts: with a lead-out at 200000, First 199990 and Frames 20 ends
    // at 200010 and is refused.
    if (First + Frames > LeadOut(I, I.Cdio)) return CDDA_ERR_RANGE;
    if (Kind == ckSync) {
      const int32_t result = BeginSync(I, First);
      if (result != CDDA_OK) return result;
    }
    // Copy is set only after every check passed, so a failed start leaves no copy running.
    I.Copy = Kind;
    I.BlockFrames = BlockFrames;
    I.NextFrame = First;
    I.EndFrame = First + Frames;
    return CDDA_OK;
  });
}

int32_t StopCopy(uint32_t Handle, TCopyKind Kind) {
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    if (I.Copy != Kind) return CDDA_ERR_NO_COPY;
    EndCopy(I);
    return CDDA_OK;
  });
}

// Target must hold CDDA_TEXT_LENGTH + 1 bytes; longer text is cut to 160 characters. A null Source
// leaves Target as it was, which is zeroed by ReadTextBlocks.
void CopyText(char* Target, const char* Source) {
  if (Source == nullptr) return;
  std::strncpy(Target, Source, CDDA_TEXT_LENGTH);
  Target[CDDA_TEXT_LENGTH] = '\0';
}

// One block from the CD-Text language now selected; false when it holds no text at all.
bool FillTextBlock(TInstance& I, CdIo_t* Cdio, cdtext_t* Text, TCDTextBlock& Block) {
  // Entry 0 holds disc text; only entries for the disc's own tracks are filled, so first track 1
  // and 12 tracks fill entries 0 and 1 to 12.
  const track_t first = I.L.get_first_track_num(Cdio);
  const track_t count = I.L.get_num_tracks(Cdio);
  Block.Language = I.L.cdtext_get_language(Text);
  Block.FirstTrack = first;
  Block.LastTrack = first + count - 1;
  bool any = false;
  for (int track = 0; track <= CDDA_MAX_TRACKS; ++track) {
    if (track != 0 && (track < first || track > Block.LastTrack)) continue;
    const auto t = static_cast<track_t>(track);
    char* fields[] = {Block.Title[track], Block.Performer[track], Block.Songwriter[track], Block.Composer[track],
                      Block.Message[track]};
    const cdtext_field_t ids[] = {CDTEXT_FIELD_TITLE, CDTEXT_FIELD_PERFORMER, CDTEXT_FIELD_SONGWRITER,
                                  CDTEXT_FIELD_COMPOSER, CDTEXT_FIELD_MESSAGE};
    for (int f = 0; f < 5; ++f) {
      CopyText(fields[f], I.L.cdtext_get_const(Text, ids[f], t));
      any = any || fields[f][0] != '\0';
    }
  }
  return any;
}

// With the language-list calls available, one block is tried for each used slot of the eight;
// otherwise one pass (-1) reads the language selected by default.
int32_t ReadTextBlocks(TInstance& I, CdIo_t* Cdio, TCDTextBlocks& Blocks) {
  cdtext_t* text = I.L.get_cdtext(Cdio);
  if (text == nullptr) return CDDA_ERR_NO_CDTEXT;
  std::vector<int> languages{-1};
  if (I.L.cdtext_list_languages_v2 != nullptr && I.L.cdtext_set_language_index != nullptr) {
    languages.clear();
    const cdtext_lang_t* list = I.L.cdtext_list_languages_v2(text);
    for (int i = 0; list != nullptr && i < 8; ++i)
      if (list[i] != CDTEXT_LANGUAGE_BLOCK_UNUSED) languages.push_back(i);
  }
  int filled = 0;
  for (int index : languages) {
    // At most CDDA_MAX_TEXT_BLOCKS are handed out; a language with no text takes no slot.
    if (filled == CDDA_MAX_TEXT_BLOCKS) break;
    if (index >= 0) I.L.cdtext_set_language_index(text, index);
    auto block = std::make_unique<TCDTextBlock>();
    // Zeroed so unfilled fields read as empty strings.
    std::memset(block.get(), 0, sizeof(TCDTextBlock));
    // The caller owns each block from here and frees it with cdda_FreeCDText; slots past the
    // filled ones are not touched.
    if (FillTextBlock(I, Cdio, text, *block)) Blocks[filled++] = block.release();
  }
  return filled > 0 ? CDDA_OK : CDDA_ERR_NO_CDTEXT;
}

// Images report a capabilities page of their own: digital audio, accurate reads and ISRC.
void ImageCaps(const TInstance& I, TCDDeviceCaps& Caps) {
  Caps.PageCode = CDIO_MMC_CAPABILITIES_PAGE;
  // The page length excludes the two header bytes: 32 - 2 = 30.
  Caps.PageLength = sizeof(TCDDeviceCaps) - 2;
  Caps.CddaFlags = CDDA_CAP_READ_CDDA | CDDA_CAP_ACCURATE | CDDA_CAP_ISRC;
  Caps.MaxReadSpeed = kImageMaxSpeed;
  // A set speed is capped at the image speed: 2000 stays 2000, 9000 becomes 7056.
  Caps.CurReadSpeed = I.Speed == CDDA_DEFAULT_SPEED ? kImageMaxSpeed : std::min(I.Speed, kImageMaxSpeed);
}

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The page follows the 8-byte MODE SENSE(10) header and the block descriptors, whose length sits
// big-endian in header bytes 6 and 7.
int32_t DeviceCaps(TInstance& I, CdIo_t* Cdio, TCDDeviceCaps& Caps) {
  uint8_t buffer[256] = {};
  if (I.L.mode_sense_10(Cdio, buffer, sizeof(buffer), CDIO_MMC_CAPABILITIES_PAGE) != DRIVER_OP_SUCCESS)
    return CDDA_ERR_COMMAND;
  const size_t offset = 8 + BigEndian16(buffer + 6);  // header, then the block descriptors
  // With no descriptors the page starts at 8, and 8 + 32 fits in the buffer; a longer descriptor
  // length that would overrun it is refused.
  if (offset + sizeof(TCDDeviceCaps) > sizeof(buffer)) return CDDA_ERR_COMMAND;
  std::memcpy(&Caps, buffer + offset, sizeof(TCDDeviceCaps));
  // The page stores the speeds big-endian; they are rewritten in host order over the copied bytes.
  Caps.MaxReadSpeed = BigEndian16(buffer + offset + 8);
  Caps.CurReadSpeed = BigEndian16(buffer + offset + 14);
  return CDDA_OK;
}

int32_t DriverResult(driver_return_code_t Code) { return Code == DRIVER_OP_SUCCESS ? CDDA_OK : CDDA_ERR_COMMAND; }

// Analogue play goes through the drive's audio output, which a disc image does not have.
template <typename F>
int32_t AnalogueCall(uint32_t Handle, bool HarmlessOnImage, F Body) {
  // Query and stop calls pass HarmlessOnImage, so on an image they answer success without running
  // Body; play, pause and resume fail there.
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    if (I.Current() == nullptr) return CDDA_ERR_NO_DRIVE;
    if (IsImage(I)) return HarmlessOnImage ? CDDA_OK : CDDA_ERR_IMAGE_PLAY;
    return WithDrive(I, true, [&](CdIo_t* cdio) { return Body(I, cdio); });
  });
}

bool ReadSubchannel(TInstance& I, CdIo_t* Cdio, cdio_subchannel_t& Sub) {
  // Zeroed so a failed read leaves zero status and addresses.
  std::memset(&Sub, 0, sizeof(Sub));
  return I.L.audio_read_subchannel(Cdio, &Sub) == DRIVER_OP_SUCCESS;
}

// Indexed by error code: the order must match TCddaError, and the array is sized by CDDA_ERR_LAST.
const char* const kErrorTexts[CDDA_ERR_LAST] = {
    "No error",
    "The CD access library (libcdio) could not be loaded",
    "Invalid CD library handle",
    "There is no CD drive with this number",
    "No CD drive is selected",
    "No disc in the drive (or its disc image file is missing)",
    "The disc image is damaged or is not a CD image",
    "The CD drive could not be opened",
    "The CD drive is not open",
    "The table of contents could not be read",
    "The frames asked for lie outside the disc",
    "Error reading audio from the disc",
    "No copy has been started",
    "The copy has already delivered its whole range",
    "A disc image cannot be played through the drive's audio output",
    "The CD drive refused the command",
    "The disc has no CD-Text",
    "The track has no ISRC",
    "Invalid parameter",
    "The error-correcting reader could not be started on this drive",
    "Out of memory",
};

}  // namespace

int32_t cdda_Version() { return kVersion; }

// Code only receives a result; Flag non-zero selects the MMC_RDWR device access. The drive list is
// built once here and is not refreshed for this handle.
uint32_t cdda_Init(uint32_t& Code, uint8_t& Flag) {
  const TCdioLibrary* library = CdioLibrary();
  if (library == nullptr) {
    Code = CDDA_ERR_NOT_LOADED;
    return 0;
  }
  auto instance = std::make_shared<TInstance>();
  instance->L = *library;
  instance->Generic = Flag != 0;
  instance->Drives = EnumerateCdDrives(*library);
  std::lock_guard<std::mutex> guard(gHandlesLock);
  const uint32_t handle = gNextHandle++;
  gHandles[handle] = instance;
  Code = CDDA_OK;
  return handle;
}

int32_t cdda_Done(uint32_t& Handle) {
  PInstance instance;
  {
    // Erased first so no new call can find the handle; the instance lock below then waits for a
    // call still running on it.
    std::lock_guard<std::mutex> guard(gHandlesLock);
    const auto it = gHandles.find(Handle);
    if (it == gHandles.end()) return CDDA_ERR_HANDLE;
    instance = it->second;
    gHandles.erase(it);
  }
  std::lock_guard<std::mutex> guard(instance->Lock);
  EndCopy(*instance);
  CloseCdio(*instance, instance->Cdio, instance->Cue);
  Handle = 0;
  return CDDA_OK;
}

// An unknown handle answers 0 drives rather than an error code.
int32_t cdda_GetNumDevices(uint32_t Handle) {
  const PInstance instance = Find(Handle);
  if (!instance) return 0;
  std::lock_guard<std::mutex> guard(instance->Lock);
  return static_cast<int32_t>(instance->Drives.size());
}

int32_t cdda_SetDeviceID(uint32_t Handle, int32_t Drive) {
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    if (Drive < 0 || Drive >= static_cast<int32_t>(I.Drives.size())) return CDDA_ERR_DRIVE_INDEX;
    // Selecting the current drive again keeps its open drive and any copy.
    if (Drive == I.Drive) return CDDA_OK;
    EndCopy(I);
    CloseCdio(I, I.Cdio, I.Cue);
    I.Drive = Drive;
    I.Type = dtAUTO;
    I.Speed = CDDA_DEFAULT_SPEED;
    return CDDA_OK;
  });
}

int32_t cdda_SetDeviceType(uint32_t Handle, TCDDeviceType Type, int32_t) {
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    // dtYAMAHA is the last type; the reserved argument is ignored.
    if (Type > dtYAMAHA) return CDDA_ERR_PARAM;
    if (I.Current() == nullptr) return CDDA_ERR_NO_DRIVE;
    // libcdio talks MMC to every drive; the type is kept for the caller only.
    I.Type = Type;
    return CDDA_OK;
  });
}

int32_t cdda_GetDeviceName(uint32_t Handle, int32_t Drive, char* Buffer, int32_t Size) {
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    if (Buffer == nullptr || Size < 1) return CDDA_ERR_PARAM;
    if (Drive < 0 || Drive >= static_cast<int32_t>(I.Drives.size())) return CDDA_ERR_DRIVE_INDEX;
    const std::string& name = I.Drives[Drive].Name;
    // Cut to Size - 1 characters: a 10-character name into Size 5 gives 4 characters and the
    // terminator.
    const size_t n = std::min(name.size(), static_cast<size_t>(Size - 1));
    std::memcpy(Buffer, name.data(), n);
    Buffer[n] = '\0';
    return CDDA_OK;
  });
}

int32_t cdda_GetDriveLetter(uint32_t Handle, int32_t Drive, char& Letter) {
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    if (Drive < 0 || Drive >= static_cast<int32_t>(I.Drives.size())) return CDDA_ERR_DRIVE_INDEX;
    Letter = I.Drives[Drive].Letter;
    return CDDA_OK;
  });
}

int32_t cdda_OpenDevice(uint32_t Handle, int32_t Mode) {
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    // Mode 0 opens even an empty drive, so it can be ejected or closed; mode 1 also needs a disc.
    if (Mode != 0 && Mode != 1) return CDDA_ERR_PARAM;
    // Any copy ends and the drive is reopened, so the disc now in the drive is seen.
    EndCopy(I);
    CloseCdio(I, I.Cdio, I.Cue);
    const int32_t result = OpenCdio(I, I.Cdio, I.Cue);
    if (result != CDDA_OK || Mode == 0) return result;
    // Opening for digital audio reading needs a disc to read.
    if (HasDisc(I, I.Cdio)) return CDDA_OK;
    CloseCdio(I, I.Cdio, I.Cue);
    return CDDA_ERR_NO_DISC;
  });
}

int32_t cdda_CloseDevice(uint32_t Handle) {
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    if (I.Current() == nullptr) return CDDA_ERR_NO_DRIVE;
    EndCopy(I);
    CloseCdio(I, I.Cdio, I.Cue);
    return CDDA_OK;
  });
}

int32_t cdda_GetDeviceReady(uint32_t Handle) {
  return WithInstance(Handle, [&](TInstance& I) { return WithDrive(I, true, [](CdIo_t*) { return CDDA_OK; }); });
}

// Answers a drive mode, not an error code: an unknown handle, no drive or a failed open all leave
// CDDA_MODE_NOT_READY.
int32_t cdda_GetDeviceStatus(uint32_t Handle) {
  int32_t mode = CDDA_MODE_NOT_READY;
  WithInstance(Handle, [&](TInstance& I) {
    return WithDrive(I, false, [&](CdIo_t* cdio) {
      // A tray status of 1 means the tray is open; images have no tray.
      if (!IsImage(I) && I.L.get_tray_status != nullptr && I.L.get_tray_status(cdio) == 1) {
        mode = CDDA_MODE_OPEN;
      } else if (HasDisc(I, cdio)) {
        mode = CDDA_MODE_STOPPED;
        cdio_subchannel_t sub;
        if (!IsImage(I) && ReadSubchannel(I, cdio, sub)) {
          if (sub.audio_status == CDIO_MMC_READ_SUB_ST_PLAY) mode = CDDA_MODE_PLAYING;
          if (sub.audio_status == CDIO_MMC_READ_SUB_ST_PAUSED) mode = CDDA_MODE_PAUSED;
        }
      }
      return CDDA_OK;
    });
  });
  return mode;
}

int32_t cdda_GetDeviceCaps(uint32_t Handle, TCDDeviceCaps* Caps) {
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    if (Caps == nullptr) return CDDA_ERR_PARAM;
    // Zeroed first, so on any error the caller finds no stale capabilities.
    std::memset(Caps, 0, sizeof(TCDDeviceCaps));
    if (I.Current() == nullptr) return CDDA_ERR_NO_DRIVE;
    if (IsImage(I)) {
      ImageCaps(I, *Caps);
      return CDDA_OK;
    }
    return WithDrive(I, false, [&](CdIo_t* cdio) { return DeviceCaps(I, cdio, *Caps); });
  });
}

int32_t cdda_ReadTOC(uint32_t Handle, TCDTrackList* List) {
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    if (List == nullptr) return CDDA_ERR_PARAM;
    std::memset(List, 0, sizeof(TCDTrackList));
    return WithDrive(I, true, [&](CdIo_t* cdio) -> int32_t {
      const track_t first = I.L.get_first_track_num(cdio);
      // At most CDDA_MAX_TRACKS entries fit in the list.
      const int count = std::min<int>(I.L.get_num_tracks(cdio), CDDA_MAX_TRACKS);
      const lsn_t leadOut = LeadOut(I, cdio);
      if (first == CDIO_INVALID_TRACK || leadOut == CDIO_INVALID_LSN) return CDDA_ERR_TOC;
      for (int i = 0; i < count; ++i) {
        const auto number = static_cast<track_t>(first + i);
        const lsn_t start = I.L.get_track_lsn(cdio, number);
        // A track ends where the next starts; the last one ends at the lead-out.
        const lsn_t next = i + 1 < count ? I.L.get_track_lsn(cdio, static_cast<track_t>(number + 1)) : leadOut;
        if (start == CDIO_INVALID_LSN || next == CDIO_INVALID_LSN || start < 0 || next < start) return CDDA_ERR_TOC;
        TCDTrack& track = List->Tracks[i];
        const bool audio = I.L.get_track_format(cdio, number) == TRACK_FORMAT_AUDIO;
        track.Number = number;
        // Control bit 4 marks data tracks; audio tracks report no control bits.
        track.Control = audio ? 0 : 4;
        // Start is disc time: a track at frame 0 gets 150, that is 0 minutes 2 seconds, packed as
        // 0x0200.
        track.Start = PackMSF(start + CDDA_LEAD_IN);
        track.Length = PackMSF(next - start);
        track.TrackType = audio ? ttAudio : ttData;
        track.StartFrame = start;
        track.Frames = next - start;
      }
      // Set only when all tracks read; on error Count stays 0 from the memset.
      List->Count = count;
      return CDDA_OK;
    });
  });
}

int32_t cdda_ReadCDText(uint32_t Handle, TCDTextBlocks* Blocks) {
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    if (Blocks == nullptr) return CDDA_ERR_PARAM;
    return WithDrive(I, true, [&](CdIo_t* cdio) { return ReadTextBlocks(I, cdio, *Blocks); });
  });
}

// Every slot is deleted and nulled, so slots never filled must be null; the handle is not used.
int32_t cdda_FreeCDText(uint32_t Handle, TCDTextBlocks* Blocks) {
  if (Blocks == nullptr) return CDDA_ERR_PARAM;
  for (PCDTextBlock& block : *Blocks) {
    delete block;
    block = nullptr;
  }
  return CDDA_OK;
}

int32_t cdda_ReadISRC(uint32_t Handle, int32_t Track, char* Buffer16) {
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    if (Buffer16 == nullptr) return CDDA_ERR_PARAM;
    Buffer16[0] = '\0';
    return WithDrive(I, true, [&](CdIo_t* cdio) -> int32_t {
      // Track counts from 1 among the disc's tracks: with first track 3, Track 1 asks for track 3.
      if (Track < 1 || Track > I.L.get_num_tracks(cdio)) return CDDA_ERR_PARAM;
      const auto number = static_cast<track_t>(I.L.get_first_track_num(cdio) + Track - 1);
      char* code = I.L.get_track_isrc(cdio, number);
      std::string text = code != nullptr ? code : "";
      // The string from get_track_isrc is the caller's to free; the CD-Text ISRC is tried only
      // when it is empty.
      if (code != nullptr) I.L.free(code);
      if (text.empty()) {
        cdtext_t* cdtext = I.L.get_cdtext(cdio);
        const char* fromText = cdtext != nullptr ? I.L.cdtext_get_const(cdtext, CDTEXT_FIELD_ISRC, number) : nullptr;
        text = fromText != nullptr ? fromText : "";
      }
      if (text.empty()) return CDDA_ERR_NO_ISRC;
      // At most 15 characters fit the 16-byte buffer with its terminator.
      std::strncpy(Buffer16, text.c_str(), 15);
      Buffer16[15] = '\0';
      return CDDA_OK;
    });
  });
}

int32_t cdda_SetSpeed(uint32_t Handle, int32_t Speed) {
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    // CDDA_DEFAULT_SPEED itself is accepted and asks for the fastest speed.
    if (Speed < 1 || Speed > CDDA_DEFAULT_SPEED) return CDDA_ERR_PARAM;
    if (I.Current() == nullptr) return CDDA_ERR_NO_DRIVE;
    // Stored before the device is told, so images also keep it for ImageCaps.
    I.Speed = static_cast<uint16_t>(Speed);
    if (IsImage(I)) return CDDA_OK;
    return WithDrive(I, false, [&](CdIo_t* cdio) { return DriverResult(I.L.set_speed(cdio, Speed, 0)); });
  });
}

int32_t cdda_LockMedia(uint32_t Handle, bool Lock) {
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    if (I.Current() == nullptr) return CDDA_ERR_NO_DRIVE;
    if (IsImage(I)) return CDDA_OK;
    return WithDrive(I, false, [&](CdIo_t* cdio) {
      // Lock true prevents removal of the medium, false allows it again.
      return DriverResult(I.L.prevent_allow_medium_removal(cdio, false, Lock, 0));
    });
  });
}

int32_t cdda_LoadMedia(uint32_t Handle, bool Load) {
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    if (I.Current() == nullptr) return CDDA_ERR_NO_DRIVE;
    if (IsImage(I)) return CDDA_OK;
    // The held drive and any copy are closed, since the tray command needs an object of its own.
    EndCopy(I);
    CloseCdio(I, I.Cdio, I.Cue);
    CdIo_t* cdio = nullptr;
    TCueFix cue;
    const int32_t opened = OpenCdio(I, cdio, cue);
    if (opened != CDDA_OK) return opened;
    if (Load) {
      const int32_t result = DriverResult(I.L.close_tray(cdio));
      CloseCdio(I, cdio, cue);
      return result;
    }
    // Images returned earlier, so cue holds no fix and needs no removal after the eject.
    return DriverResult(I.L.eject_media(&cdio));  // frees the drive object
  });
}

int32_t cdda_GetPosition(uint32_t Handle) {
  int32_t position = -1;
  // Stays -1 on an image, with no disc or when the sub-channel cannot be read.
  AnalogueCall(Handle, true, [&](TInstance& I, CdIo_t* cdio) {
    cdio_subchannel_t sub;
    if (ReadSubchannel(I, cdio, sub))
      position = static_cast<int32_t>(PackMSF(FromBCD(sub.abs_addr.m) * 4500 + FromBCD(sub.abs_addr.s) * 75 +
                                              FromBCD(sub.abs_addr.f)));
    return CDDA_OK;
  });
  return position;
}

int32_t cdda_GetCurrentTrack(uint32_t Handle) {
  int32_t track = -1;
  AnalogueCall(Handle, true, [&](TInstance& I, CdIo_t* cdio) {
    cdio_subchannel_t sub;
    if (ReadSubchannel(I, cdio, sub) && sub.track > 0) track = sub.track;
    return CDDA_OK;
  });
  return track;
}

int32_t cdda_PlayAudio(uint32_t Handle, uint32_t StartMSF, uint32_t LengthMSF) {
  return AnalogueCall(Handle, false, [&](TInstance& I, CdIo_t* cdio) {
    // Disc time back to a frame number: 0x0200 gives 150 - 150 = 0; anything before the lead-in is
    // refused.
    const int32_t start = UnpackMSF(StartMSF) - CDDA_LEAD_IN;
    if (start < 0) return static_cast<int32_t>(CDDA_ERR_RANGE);
    msf_t from{}, to{};
    // lsn_to_msf adds the lead-in again, so the drive gets disc times; the end is start plus the
    // length in frames.
    I.L.lsn_to_msf(start, &from);
    I.L.lsn_to_msf(start + UnpackMSF(LengthMSF), &to);
    return DriverResult(I.L.audio_play_msf(cdio, &from, &to));
  });
}

int32_t cdda_StopAudio(uint32_t Handle) {
  // Nothing plays from an image, so stopping it is done.
  return AnalogueCall(Handle, true, [](TInstance& I, CdIo_t* cdio) { return DriverResult(I.L.audio_stop(cdio)); });
}

int32_t cdda_PauseAudio(uint32_t Handle) {
  return AnalogueCall(Handle, false, [](TInstance& I, CdIo_t* cdio) { return DriverResult(I.L.audio_pause(cdio)); });
}

int32_t cdda_ResumeAudio(uint32_t Handle) {
  return AnalogueCall(Handle, false, [](TInstance& I, CdIo_t* cdio) { return DriverResult(I.L.audio_resume(cdio)); });
}

int32_t cdda_ReadAudio(uint32_t Handle, void* Buffer, int32_t FirstFrame, int32_t Frames) {
  return WithInstance(Handle, [&](TInstance& I) -> int32_t {
    if (Buffer == nullptr) return CDDA_ERR_PARAM;
    // Buffer must hold Frames * 2352 bytes; the range is checked against the lead-out in
    // ReadFrames.
    return WithDrive(I, true,
                     [&](CdIo_t* cdio) { return ReadFrames(I, cdio, static_cast<char*>(Buffer), FirstFrame, Frames); });
  });
}

int32_t cdda_InitBurstCopy(uint32_t Handle, int32_t BlockFrames, int32_t FirstFrame, int32_t Frames) {
  return StartCopy(Handle, ckBurst, BlockFrames, FirstFrame, Frames);
}
int32_t cdda_ReadAudioBurst(uint32_t Handle, void* Buffer) { return ReadCopyBlock(Handle, ckBurst, Buffer); }
// Refuses with CDDA_ERR_NO_COPY when no burst copy is running.
int32_t cdda_DoneBurstCopy(uint32_t Handle) { return StopCopy(Handle, ckBurst); }

int32_t cdda_InitSyncCopy(uint32_t Handle, int32_t BlockFrames, int32_t FirstFrame, int32_t Frames) {
  return StartCopy(Handle, ckSync, BlockFrames, FirstFrame, Frames);
}
int32_t cdda_ReadAudioSync(uint32_t Handle, void* Buffer) { return ReadCopyBlock(Handle, ckSync, Buffer); }
// Refuses with CDDA_ERR_NO_COPY when no sync copy is running.
int32_t cdda_DoneSyncCopy(uint32_t Handle) { return StopCopy(Handle, ckSync); }

int32_t cdda_GetErrorText(int32_t Code, char* Buffer, int32_t Size) {
  // Codes outside 0 to CDDA_ERR_LAST - 1 have no text.
  if (Buffer == nullptr || Size < 1 || Code < 0 || Code >= CDDA_ERR_LAST) return CDDA_ERR_PARAM;
  // The text is cut to Size - 1 characters and always terminated.
  const size_t n = std::min(std::strlen(kErrorTexts[Code]), static_cast<size_t>(Size - 1));
  std::memcpy(Buffer, kErrorTexts[Code], n);
  Buffer[n] = '\0';
  return CDDA_OK;
}
