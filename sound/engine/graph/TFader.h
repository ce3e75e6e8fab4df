// Faders. TFader, a tool, counts a fade in sample frames as its child is pulled and hands the volume
// (16.16 dB) down with SetVolFade; the volume is computed once per pull. SND_tdstFadeInfo_ saves and
// restores a fade so that a path replacing another continues it.
#pragma once

#include "sound/engine/graph/CTool.h"
#include "sound/engine/graph/sndmath.h"

// One track's fade in the record of a multitrack: the seven fade words and the multitrack's channel id.
struct SND_tdstTrackFadeInfo {
  int32_t rProgress;
  _SND_tdeFadeType eFadeType;
  int32_t rDuration;
  int32_t rStartVolume;
  int32_t rTargetVolume;
  uint32_t bFading;
  int32_t rCurrentVolume;
  uint32_t ulChannel;
};

// A multitrack has at most this many tracks, so one record holds the entries of a whole path.
constexpr uint32_t SND_C_FADE_INFO_MAX_TRACKS = 16;

struct SND_tdstFadeInfo_ {
  int32_t rProgress;  // 16.16 fraction elapsed
  _SND_tdeFadeType eFadeType;
  int32_t rDuration;  // 16.16 seconds
  int32_t rStartVolume;
  int32_t rTargetVolume;
  uint32_t bFading;
  int32_t rCurrentVolume;
  // The multitrack paths' per-track entries, in track order; entries past the table are dropped.
  uint32_t ulNbTracks = 0;
  SND_tdstTrackFadeInfo astTracks[SND_C_FADE_INFO_MAX_TRACKS] = {};

  // Appends {the seven words of `fade`, channel}; false when the table is full.
  bool AppendTrack(const SND_tdstFadeInfo_& fade, uint32_t channel);
  // The seven words of entry i as a record of its own (no entries).
  SND_tdstFadeInfo_ Track(uint32_t i) const;
  // Takes the seven words of `fade`; the entries stay.
  void CopyWords(const SND_tdstFadeInfo_& fade);
};

class TFader : public CSingleChildTool {
 public:
  static int32_t Create_TFader(TFader** out, const _SND_tdstToolFormat& format);
  static void Destroy_TFader(TFader** p);

  bool IsInputFormatValid(const _SND_tdstToolFormat&) const override { return true; }
  void SetVolFade(int32_t dB) override { m_rVolumeOffset = dB; }
  void SetPos(int32_t time) override;
  float GetPos() const override;
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;

  void StartFade(int32_t duration, _SND_tdeFadeType type, int32_t target);
  void InitFadeVolume(int32_t volume);
  void GetFadeInfos(SND_tdstFadeInfo_* info) const;
  void SetFadeInfos(const SND_tdstFadeInfo_* info);

  int32_t m_rVolumeOffset = 0;
  int32_t m_lFramesLeft = 0;
  int32_t m_rTargetVolume = 0;
  uint32_t m_bFading = 0;
  int32_t m_rDuration = 0;
  _SND_tdeFadeType m_eFadeType = SND_eFadeLinear;
  int32_t m_rStartVolume = 0;
  int32_t m_rCurrentVolume = 0;
};
