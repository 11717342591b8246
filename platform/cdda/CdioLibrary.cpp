/*
 * Loads libcdio, libcdio_cdda and libcdio_paranoia with dlopen on the first CdioLibrary call and
 * fills a TCdioLibrary with functions looked up by name. One process-wide TLoader, guarded by its
 * mutex, holds the path, the name to report, the load state and the filled table, so the outcome
 * is cached after one attempt. cdda_SetLibraryPath returns the loader to untried so the next call
 * loads again. Messages go to the hook from cdda_SetMessageHook, or else to standard error.
 */
#include "platform/cdda/CdioLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

#include "platform/cdda/Cdda.h"

namespace {

// Only the libcdio name can be replaced through cdda_SetLibraryPath; the other two are always
// opened by these names.
constexpr const char* kCdioName = "libcdio.so.19";
constexpr const char* kCddaName = "libcdio_cdda.so.2";
constexpr const char* kParanoiaName = "libcdio_paranoia.so.2";

enum TLoadState { lsUntried, lsLoaded, lsFailed };

// Path is what dlopen gets for libcdio, ReportedName is the library named in a failure message,
// and Library stays all null until every required function is found.
struct TLoader {
  std::mutex Lock;
  std::string Path = kCdioName;
  std::string ReportedName = kCdioName;
  TLoadState State = lsUntried;
  TCdioLibrary Library{};
  std::function<void(const std::string&)> Hook;
};

TLoader& Loader() {
  static TLoader loader;
  return loader;
}

// Runs with the loader's mutex held, so the hook must not call CdioLibrary or the cdda_ functions
// here, which would lock it again.
void ShowMessage(TLoader& L, const std::string& Text) {
  if (L.Hook) {
    L.Hook(Text);
  } else {
    std::fprintf(stderr, "%s\n", Text.c_str());
  }
}

// libcdio writes its complaints to standard error; the caller gets an error code instead.
void QuietLog(cdio_log_level_t, const char*) {}

// F is the member's function pointer type; a missing symbol leaves the member null.
template <typename F>
bool Find(void* Handle, const char* Name, F& Target) {
  Target = reinterpret_cast<F>(dlsym(Handle, Name));
  return Target != nullptr;
}

bool FindAll(void* Cdio, void* Cdda, void* Paranoia, TCdioLibrary& L) {
  // Every lookup runs even after a miss, since &= does not short-circuit; ok ends false if any
  // required function is absent.
  bool ok = true;
  ok &= Find(Cdio, "cdio_open", L.open);
  ok &= Find(Cdio, "cdio_destroy", L.destroy);
  ok &= Find(Cdio, "cdio_get_devices", L.get_devices);
  ok &= Find(Cdio, "cdio_free_device_list", L.free_device_list);
  ok &= Find(Cdio, "cdio_get_hwinfo", L.get_hwinfo);
  ok &= Find(Cdio, "cdio_get_first_track_num", L.get_first_track_num);
  ok &= Find(Cdio, "cdio_get_num_tracks", L.get_num_tracks);
  ok &= Find(Cdio, "cdio_get_track_lsn", L.get_track_lsn);
  ok &= Find(Cdio, "cdio_get_track_format", L.get_track_format);
  ok &= Find(Cdio, "cdio_get_disc_last_lsn", L.get_disc_last_lsn);
  ok &= Find(Cdio, "cdio_read_audio_sectors", L.read_audio_sectors);
  ok &= Find(Cdio, "cdio_get_cdtext", L.get_cdtext);
  ok &= Find(Cdio, "cdtext_get_const", L.cdtext_get_const);
  ok &= Find(Cdio, "cdtext_get_first_track", L.cdtext_get_first_track);
  ok &= Find(Cdio, "cdtext_get_last_track", L.cdtext_get_last_track);
  ok &= Find(Cdio, "cdtext_get_language", L.cdtext_get_language);
  ok &= Find(Cdio, "cdio_get_track_isrc", L.get_track_isrc);
  ok &= Find(Cdio, "cdio_free", L.free);
  ok &= Find(Cdio, "cdio_eject_media", L.eject_media);
  ok &= Find(Cdio, "mmc_close_tray", L.close_tray);
  ok &= Find(Cdio, "mmc_mode_sense_10", L.mode_sense_10);
  ok &= Find(Cdio, "cdio_open_am", L.open_am);
  ok &= Find(Cdio, "mmc_set_speed", L.set_speed);
  ok &= Find(Cdio, "mmc_prevent_allow_medium_removal", L.prevent_allow_medium_removal);
  ok &= Find(Cdio, "cdio_audio_play_msf", L.audio_play_msf);
  ok &= Find(Cdio, "cdio_audio_stop", L.audio_stop);
  ok &= Find(Cdio, "cdio_audio_pause", L.audio_pause);
  ok &= Find(Cdio, "cdio_audio_resume", L.audio_resume);
  ok &= Find(Cdio, "cdio_audio_read_subchannel", L.audio_read_subchannel);
  ok &= Find(Cdio, "cdio_lsn_to_msf", L.lsn_to_msf);
  ok &= Find(Cdio, "cdio_log_set_handler", L.log_set_handler);
  ok &= Find(Cdda, "cdio_cddap_identify_cdio", L.cddap_identify_cdio);
  ok &= Find(Cdda, "cdio_cddap_open", L.cddap_open);
  ok &= Find(Cdda, "cdio_cddap_close_no_free_cdio", L.cddap_close_no_free_cdio);
  ok &= Find(Paranoia, "cdio_paranoia_init", L.paranoia_init);
  ok &= Find(Paranoia, "cdio_paranoia_free", L.paranoia_free);
  ok &= Find(Paranoia, "cdio_paranoia_modeset", L.paranoia_modeset);
  ok &= Find(Paranoia, "cdio_paranoia_seek", L.paranoia_seek);
  ok &= Find(Paranoia, "cdio_paranoia_read", L.paranoia_read);
  // Older libraries have one CD-Text block only; the language walk is then skipped.
  Find(Cdio, "cdtext_list_languages_v2", L.cdtext_list_languages_v2);
  Find(Cdio, "cdtext_set_language_index", L.cdtext_set_language_index);
  Find(Cdio, "mmc_get_tray_status", L.get_tray_status);
  return ok;
}

bool Load(TLoader& L) {
  void* cdio = dlopen(L.Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (cdio == nullptr) {
    L.ReportedName = L.Path;
    return false;
  }
  void* cdda = dlopen(kCddaName, RTLD_NOW | RTLD_LOCAL);
  // libcdio_paranoia is tried only when libcdio_cdda opened, so one null check covers both
  // failures.
  void* paranoia = cdda != nullptr ? dlopen(kParanoiaName, RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (paranoia == nullptr) {
    L.ReportedName = cdda == nullptr ? kCddaName : kParanoiaName;
    if (cdda != nullptr) dlclose(cdda);
    dlclose(cdio);
    return false;
  }
  TCdioLibrary functions{};
  // On a missing required function L.Library keeps its null entries, so CdioLibrary sees open as
  // null and marks the load failed without a second message.
  if (!FindAll(cdio, cdda, paranoia, functions)) {
    dlclose(paranoia);
    dlclose(cdda);
    dlclose(cdio);
    ShowMessage(L, "Invalid CDDA DLL version");
    return true;  // loaded but unusable: reported, and no second message
  }
  // Set before the table is published, so libcdio stays quiet for every later call.
  functions.log_set_handler(QuietLog);
  L.Library = functions;
  // The libraries stay loaded until the process ends.
  return true;
}

}  // namespace

const TCdioLibrary* CdioLibrary() {
  TLoader& L = Loader();
  std::lock_guard<std::mutex> guard(L.Lock);
  // Only the first call after start or after cdda_SetLibraryPath loads; later calls answer the
  // cached success or failure.
  if (L.State == lsUntried) {
    if (!Load(L)) {
      ShowMessage(L, "Unable to load " + L.ReportedName);
      L.State = lsFailed;
    } else {
      L.State = L.Library.open != nullptr ? lsLoaded : lsFailed;
    }
  }
  return L.State == lsLoaded ? &L.Library : nullptr;
}

bool cdda_LoadLibrary() { return CdioLibrary() != nullptr; }

std::string cdda_LibraryName() {
  TLoader& L = Loader();
  std::lock_guard<std::mutex> guard(L.Lock);
  return L.ReportedName;
}

void cdda_SetLibraryPath(const std::string& Path) {
  TLoader& L = Loader();
  std::lock_guard<std::mutex> guard(L.Lock);
  // An empty path means the default libcdio name; the reset state and table make the next
  // CdioLibrary call load from this path.
  L.Path = Path.empty() ? kCdioName : Path;
  L.ReportedName = L.Path;
  L.State = lsUntried;
  L.Library = TCdioLibrary{};
}

void cdda_SetMessageHook(std::function<void(const std::string&)> Hook) {
  TLoader& L = Loader();
  std::lock_guard<std::mutex> guard(L.Lock);
  L.Hook = std::move(Hook);
}
