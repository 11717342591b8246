#pragma once
// libcdio, libcdio_cdda and libcdio_paranoia opened with dlopen: the functions the CD access
// library uses, looked up by name. Only the declarations of the headers are used; nothing
// links against the libraries, so a machine without them still runs the player.
#include <cdio/cdio.h>
#include <cdio/audio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>
#include <cdio/mmc_hl_cmds.h>
#include <cdio/mmc_ll_cmds.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <string>

struct TCdioLibrary {
  decltype(&::cdio_open) open;
  decltype(&::cdio_destroy) destroy;
  decltype(&::cdio_get_devices) get_devices;
  decltype(&::cdio_free_device_list) free_device_list;
  decltype(&::cdio_get_hwinfo) get_hwinfo;
  decltype(&::cdio_get_first_track_num) get_first_track_num;
  decltype(&::cdio_get_num_tracks) get_num_tracks;
  decltype(&::cdio_get_track_lsn) get_track_lsn;
  decltype(&::cdio_get_track_format) get_track_format;
  decltype(&::cdio_get_disc_last_lsn) get_disc_last_lsn;
  decltype(&::cdio_read_audio_sectors) read_audio_sectors;
  decltype(&::cdio_get_cdtext) get_cdtext;
  decltype(&::cdtext_get_const) cdtext_get_const;
  decltype(&::cdtext_get_first_track) cdtext_get_first_track;
  decltype(&::cdtext_get_last_track) cdtext_get_last_track;
  decltype(&::cdtext_get_language) cdtext_get_language;
  decltype(&::cdtext_list_languages_v2) cdtext_list_languages_v2;  // may be absent (old libcdio)
  decltype(&::cdtext_set_language_index) cdtext_set_language_index;  // may be absent
  decltype(&::cdio_get_track_isrc) get_track_isrc;
  decltype(&::cdio_free) free;
  decltype(&::cdio_eject_media) eject_media;
  decltype(&::mmc_close_tray) close_tray;
  decltype(&::mmc_mode_sense_10) mode_sense_10;
  decltype(&::cdio_open_am) open_am;
  decltype(&::mmc_set_speed) set_speed;
  decltype(&::mmc_prevent_allow_medium_removal) prevent_allow_medium_removal;
  decltype(&::cdio_audio_play_msf) audio_play_msf;
  decltype(&::cdio_audio_stop) audio_stop;
  decltype(&::cdio_audio_pause) audio_pause;
  decltype(&::cdio_audio_resume) audio_resume;
  decltype(&::cdio_audio_read_subchannel) audio_read_subchannel;
  decltype(&::cdio_lsn_to_msf) lsn_to_msf;
  decltype(&::cdio_log_set_handler) log_set_handler;
  decltype(&::mmc_get_tray_status) get_tray_status;  // may be absent
  // libcdio_cdda and libcdio_paranoia
  decltype(&::cdio_cddap_identify_cdio) cddap_identify_cdio;
  decltype(&::cdio_cddap_open) cddap_open;
  decltype(&::cdio_cddap_close_no_free_cdio) cddap_close_no_free_cdio;
  decltype(&::cdio_paranoia_init) paranoia_init;
  decltype(&::cdio_paranoia_free) paranoia_free;
  decltype(&::cdio_paranoia_modeset) paranoia_modeset;
  decltype(&::cdio_paranoia_seek) paranoia_seek;
  decltype(&::cdio_paranoia_read) paranoia_read;
};

// The loaded functions, or nullptr when loading failed. The first call loads.
const TCdioLibrary* CdioLibrary();
