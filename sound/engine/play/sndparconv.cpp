// Listener-relative parameter conversion and its geometry (see sndparconv.h).
#include "sound/engine/play/sndparconv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/data/RuloRolloff.h"
#include "sound/engine/graph/sndmath.h"
#include "sound/engine/play/MultitrackExt.h"
#include "sound/engine/play/sndmic.h"
#include "sound/engine/play/sndresource.h"
#include "sound/engine/sndreal.h"
#include "platform/host/bytes.h"

namespace {

// The bit pattern of -0x600000, which is -96 * 65536: -96 dB in 16.16.
constexpr int32_t kFloor96 = static_cast<int32_t>(0xFFA00000u);
// The Doppler factor weighs source and listener speeds against this value, so they must be in the
// same unit.
constexpr int32_t kSoundSpeed = 340;

// 16.16 dB of a pan step: entry 0 is -100 dB, entry i is 20 log10(i / 64) to two decimals.
struct PanTable {
  int32_t dB[64];
  PanTable() {
    // Step 0 has no logarithm, so it gets a fixed level below the -96 dB floor that the pan law
    // applies afterwards.
    dB[0] = -100 * 65536;
    for (int i = 1; i < 64; ++i) {
      // Step 32 gives 20 log10(0.5) = -6.0206, rounded to -6.02 and stored as -394526.
      const double value = std::round(20.0 * std::log10(i / 64.0) * 100.0) / 100.0;
      dB[i] = static_cast<int32_t>(value * 65536.0);
    }
  }
};

const PanTable& Pans() {
  // Built on the first call and then shared read-only.
  static const PanTable table;
  return table;
}

// cos(45 + i/2) and cos(45 - i/2) degrees for i in 0..359.
struct DolbyTables {
  // 360 half-degree steps cover half a turn; the coefficient getters derive the other half by
  // negation.
  float lt[360];
  float rt[360];
  DolbyTables() {
    const double toRad = 3.14159265358979323846 / 180.0;
    for (int i = 0; i < 360; ++i) {
      lt[i] = static_cast<float>(std::cos((45.0 + i / 2.0) * toRad));
      rt[i] = static_cast<float>(std::cos((45.0 - i / 2.0) * toRad));
    }
  }
};

const DolbyTables& Dolby() {
  static const DolbyTables tables;
  return tables;
}

// (cos, sin) of 0, 30, 45, 90, 120 and 135 degrees.
struct AnglePair {
  float c;
  float s;
};
constexpr AnglePair kPrecomputedAngle[6] = {
    {1.0f, 0.0f}, {0.866025403f, 0.5f}, {0.707106781f, 0.707106781f},
    {0.0f, 1.0f}, {-0.5f, 0.866025403f}, {-0.707106781f, 0.707106781f},
};

// Takes 64 bits so that callers can add two 32-bit volumes without wrapping before the floor is
// applied.
int32_t Floor96(int64_t v) { return v < -0x600000 ? kFloor96 : static_cast<int32_t>(v); }

SND_tdstVectorFloat Sub(const SND_tdstVectorFloat& a, const SND_tdstVectorFloat& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Truncation toward zero, held to the 32-bit range (the console's conversion of a float).
int32_t Truncate(double v) {
  // Only NaN differs from itself; it has to leave here because it would pass both range tests
  // below and reach the cast.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 0x7FFFFFFF;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The pan of a position against one axis: 64 at the listener, 0 and 128 at the two ends.
uint8_t AxisToByte(const SND_tdstVectorFloat& d, const SND_tdstVectorFloat& axis, bool reversed) {
  // The pan follows b / a, the share of the distance that lies along the axis. With b equal to
  // half of a, the result is 64 + 32 = 96, or 32 when reversed. The axis is expected to have
  // length 1; a longer one pushes positions to the ends sooner.
  const float a = SND_fn_fPseudoNormeVectorSnd(d);
  const float b = SND_fn_fScalaireVectorSnd(d, axis);
  // At the listener there is no direction, and the divisions below would be by almost zero.
  if (std::fabs(2.0f * a) <= 0.00001f) return 64;
  if (b <= -a) return reversed ? 128 : 0;
  if (b >= a) return reversed ? 0 : 128;
  float v = reversed ? 64.0f - 128.0f * b / (2.0f * a) : 64.0f + 128.0f * b / (2.0f * a);
  if (v < 0.0f) v = 0.0f;
  if (v > 128.0f) v = 128.0f;
  return static_cast<uint8_t>(v);
}

// A multitrack's track: its element's channel count.
uint32_t g_ulTrackChannelsDefault(const _tdstBlockResourceMem* res, int32_t track) {
  // An unknown track counts as one channel, so it is positioned like a mono sound.
  if (track < 0 || static_cast<uint32_t>(track) >= SndRes::Multitrack::TrackCount(res)) return 1;
  return SndRes::Multitrack::Element(res, static_cast<uint32_t>(track)).ulNbChannels;
}
SND_tdfnTrackChannels g_pfnTrackChannels = g_ulTrackChannelsDefault;

bool IsWideTrack(const _tdstBlockResourceMem* res, int32_t track) {
  // Track -1 means no track and is sorted out before the query, which an installed player function
  // may answer.
  return res != nullptr && SndRes::Type(res) == SND_C_RES_MULTITRACK && track != -1 && g_pfnTrackChannels(res, track) > 1;
}

}  // namespace

void SND_SetTrackChannelsQuery(SND_tdfnTrackChannels query) {
  // The pointer is never left null, because IsWideTrack calls it without a test. The query is
  // shared by all conversions.
  g_pfnTrackChannels = query != nullptr ? query : g_ulTrackChannelsDefault;
}

// ---- Vectors ---------------------------------------------------------------------------------------

float SND_fn_fPseudoNormeVectorSnd(const SND_tdstVectorFloat& v) { return calcul_pseudo_d(calcul_pseudo_d(v.x, v.y), v.z); }

float SND_fn_fScalaireVectorSnd(const SND_tdstVectorFloat& p, const SND_tdstVectorFloat& q) {
  return p.z * q.z + (p.x * q.x + p.y * q.y);
}

// ---- Geometry --------------------------------------------------------------------------------------

uint8_t SND_fn_ucPositionToPan(const SND_tdstVectorFloat& pos, const SND_tdstVectorFloat& micro,
                               const SND_tdstVectorFloat&, const SND_tdstVectorFloat& tangent) {
  // The tangent points to the listener's right, so a sound fully on that side gives 128 and one on
  // the left 0. The normal plays no part.
  return AxisToByte(Sub(pos, micro), tangent, false);
}

uint8_t SND_fn_ucPositionToDolby(const SND_tdstVectorFloat& pos, const SND_tdstVectorFloat& micro,
                                 const SND_tdstVectorFloat& normal) {
  // Reversed, so that a sound straight ahead gives 0 and one straight behind 128.
  return AxisToByte(Sub(pos, micro), normal, true);
}

float SND_fn_fDopplerPitch(const SND_tdstVectorFloat& pos, const SND_tdstVectorFloat& speed,
                           const SND_tdstVectorFloat& micro, const SND_tdstVectorFloat& microSpeed) {
  if (kSoundSpeed == 0) return 1.0f;
  const SND_tdstVectorFloat d = Sub(pos, micro);
  const float n = SND_fn_fPseudoNormeVectorSnd(d);
  // With source and listener at the same place there is no line to measure the speeds along.
  if (std::fabs(n) <= 0.0001f) return 1.0f;
  // Both big and k carry the distance as a factor, which cancels in the quotient, so the direction
  // needs no normalising. A source approaching a still listener at 34 gives 340 / (340 - 34) =
  // 1.11; one leaving at 34 gives 340 / 374 = 0.91.
  const float big = n * static_cast<float>(kSoundSpeed);
  // k is the closing speed times the distance: measured along the way from the source to the listener,
  // so that an approaching source sounds higher and one closing at the speed of sound is capped (the
  // console measured it along the other way, which lowered an approaching sound).
  const SND_tdstVectorFloat toMicro{-d.x, -d.y, -d.z};
  const float k = SND_fn_fScalaireVectorSnd(speed, toMicro) - SND_fn_fScalaireVectorSnd(microSpeed, toMicro);
  // At or above the speed of sound the divisor would be zero or negative, so the pitch is left
  // unchanged.
  if (k >= big) return 1.0f;
  return big / (big - k);
}

float fn_fGetObjectAngleWithMicroNor(const SND_tdstVectorFloat* pos) {
  const _MicroParam* micro = SND_GetFirstMicro();
  if (micro == nullptr || pos == nullptr) return 0.0f;
  const SND_tdstVectorFloat d = Sub(*pos, micro->position);
  const float f = SND_fn_fScalaireVectorSnd(d, micro->normal);
  const float s = SND_fn_fScalaireVectorSnd(d, micro->tangent);
  // Straight to the side, s / f would divide by zero, so the quarter turns are answered directly.
  if (f == 0.0f) return s == 0.0f ? 0.0f : s > 0.0f ? 0.25f : 0.75f;
  if (s == 0.0f) return f > 0.0f ? 0.0f : 0.5f;
  // The quotient loses which of s and f was negative, so the sign of s restores the half of the
  // circle. Behind right, s = 1 and f = -1 give -0.125 turn, and adding 0.5 makes 0.375; ahead
  // left, s = -1 and f = 1 give -0.125 and become 0.875.
  float t = SND_fn_fFastAtan(s / f);
  if (t < 0.0f) return s > 0.0f ? t + 0.5f : t + 1.0f;
  if (t > 0.0f) return s < 0.0f ? t + 0.5f : t;
  return s > 0.0f ? 0.5f : 0.0f;
}

float SND_fn_fGetDolbyLtCoef(int32_t i) {
  if (i < 0 || i >= 720) return 0.0f;
  // Index 360 is 180 degrees further on, where the cosine changes sign, so the second half is the
  // first one negated.
  return i < 360 ? Dolby().lt[i] : -Dolby().lt[i - 360];
}

float SND_fn_fGetDolbyRtCoef(int32_t i) {
  if (i < 0 || i >= 720) return 0.0f;
  return i < 360 ? Dolby().rt[i] : -Dolby().rt[i - 360];
}

int32_t SND_fn_lSoundAngleToDolbyAngle(int32_t previous, int32_t angle) {
  // Surround angles run over 720 steps, two turns of the sound angle, because the coefficients
  // only repeat after 720. Keeping the turn avoids a sign jump: from 350 to a sound angle of 10
  // the result is 370, not 10.
  const int32_t c = previous % 360;
  const int32_t e = angle > c ? angle - c : c - angle;
  int32_t step;
  // More than half a turn is shorter the other way round. For 350 to 10 the difference 340 becomes
  // a step of 20, positive because the angle lies below c. Exactly 180 keeps its direct direction.
  if (e > 180) {
    step = 360 - e;
    if (angle > c) step = -step;
  } else {
    step = e;
    if (angle < c) step = -step;
  }
  int32_t result = previous + step;
  // One correction is enough, as the step is at most 180 for inputs in their ranges: 710 moved by
  // 20 gives 730, then 10.
  if (result < 0) result += 720;
  if (result >= 720) result -= 720;
  return result;
}

void SND_fn_vVolPanToVolLR(int32_t volume, uint8_t pan, int32_t* left, int32_t* right) {
  if (left == nullptr || right == nullptr) return;
  const PanTable& t = Pans();
  *right = pan < 64 ? Floor96(int64_t{volume} + t.dB[pan]) : Floor96(volume);
  // Only the side away from the sound is lowered; at 64 both keep the full volume. Pan 32 takes
  // 6.02 dB off the right, while mirrored is 96 and the left stays whole. A pan above 128 makes
  // mirrored negative, hence the lower bound in the test.
  const int mirrored = 128 - pan;
  *left = mirrored >= 0 && mirrored <= 63 ? Floor96(int64_t{volume} + t.dB[mirrored]) : Floor96(volume);
}

float SND_GetSoundObjectDistanceToMic(const _SoundParam& param) {
  // Without a listener this is the distance to the origin.
  return SND_fn_fPseudoNormeVectorSnd(Sub(param.stPos, SND_GetMicroPosition()));
}

void SND_ScaleSoundObjectDistanceToMic(_SoundParam& param, float factor) {
  // Moves the sound along its line to the listener: factor 0.5 halves the distance, 0 puts it on
  // the listener, 1 leaves it.
  const SND_tdstVectorFloat m = SND_GetMicroPosition();
  param.stPos = {m.x + factor * (param.stPos.x - m.x), m.y + factor * (param.stPos.y - m.y),
                 m.z + factor * (param.stPos.z - m.z)};
}

SND_tdstVectorFloat SND_GetSpeakerPositionFromAngle(_SND_tdeAngle angle, _tdeSpeaker speaker) {
  const _MicroParam* micro = SND_GetFirstMicro();
  // Without a listener all vectors are zero, so every speaker lands on the origin.
  const _MicroParam none{};
  const _MicroParam& m = micro != nullptr ? *micro : none;
  // An angle outside the table falls back to 0 degrees, straight ahead.
  const AnglePair a = angle >= 0 && angle < 6 ? kPrecomputedAngle[angle] : kPrecomputedAngle[0];
  const SND_tdstVectorFloat& p = m.position;
  const SND_tdstVectorFloat& n = m.normal;
  const SND_tdstVectorFloat& t = m.tangent;
  switch (static_cast<int32_t>(speaker)) {
    case 0: return {p.x + 10.0f * n.x, p.y + 10.0f * n.y, p.z + 10.0f * n.z};
    case 1:
    // Speakers 1 and 3 share the left side and differ only by the angle passed in: 45 degrees puts
    // the speaker in front, while 120 has a negative cosine and puts it behind. Speakers 2 and 4
    // mirror this on the right.
    case 3:
      return {p.x + 10.0f * (a.c * n.x - a.s * t.x), p.y + 10.0f * (a.c * n.y - a.s * t.y),
              p.z + 10.0f * (a.c * n.z - a.s * t.z)};
    case 2:
    case 4:
      return {p.x + 10.0f * (a.c * n.x + a.s * t.x), p.y + 10.0f * (a.c * n.y + a.s * t.y),
              p.z + 10.0f * (a.c * n.z + a.s * t.z)};
    case SND_eSpeakerAtListener:
      return {p.x + n.x, p.y + n.y, p.z + n.z};
    default: return {0.0f, 0.0f, 0.0f};
  }
}

// ---- Conversion ------------------------------------------------------------------------------------

float SND_GetVolumeAttenuationFromRolloff(const _SoundParam& param) {
  // Tested before the listener, or a sound without position would be silenced whenever there is no
  // listener.
  if ((param.ulFlags & SND_C_PARAM_NO_POSITION) != 0) return 0.0f;
  if (SND_GetNbMicros() == 0 || param.bLinkedToMicro == 0) return -96.0f;
  return Rulo::Private::ComputeVolumeAttenuationFromRolloff(SND_GetSoundObjectDistanceToMic(param), param.ulRolloffId);
}

void Snd_ParConv_ConvertWithNoPosition(_SoundParam* param, _PrivateSoundParam* out) {
  out->rPitch = param->rPitch;
  out->rVol = param->rVol;
  // Clears the whole word first, because the pan shares its first byte; in format 1 this also
  // leaves ucDolby at 0, the front.
  out->uPosition.lAngle = 0;
  if (out->ePositionFormat != SND_ePositionAngle) out->uPosition.ucPan = param->ucPan;
}

void Snd_ParConv_ConvertWithNoMicro(_SoundParam*, _PrivateSoundParam* out) {
  out->rPitch = 0x10000;
  out->rVol = 0;
  out->uPosition.lAngle = 0;
  if (out->ePositionFormat != SND_ePositionAngle) out->uPosition.ucPan = 64;
}

void Snd_ParConv_ConvertWithOneMicro(_SoundParam* param, _PrivateSoundParam* out) {
  const _MicroParam* micro = SND_GetFirstMicro();
  // The usual caller has already counted the listeners; this covers direct calls.
  if (micro == nullptr) {
    Snd_ParConv_ConvertWithNoMicro(param, out);
    return;
  }
  uint8_t pan = 64;
  uint8_t dolby = 0;
  int32_t angle = 0;
  float doppler = 1.0f;
  // A sound not linked to the listener keeps the neutral pan, angle and pitch set above, and its
  // attenuation below comes out as -96 dB.
  if (param->bLinkedToMicro != 0) {
    if (out->ePositionFormat == SND_ePositionAngle) {
      // Turns become whole degrees with the fraction dropped: 0.25 gives 90.
      angle = Truncate(360.0 * static_cast<double>(fn_fGetObjectAngleWithMicroNor(&param->stPos)));
    } else {
      pan = SND_fn_ucPositionToPan(param->stPos, micro->position, micro->normal, micro->tangent);
      if (out->ePositionFormat == SND_ePositionPanDolby)
        dolby = SND_fn_ucPositionToDolby(param->stPos, micro->position, micro->normal);
    }
    if ((param->ulFlags & SND_C_PARAM_NO_DOPPLER) == 0)
      doppler = SND_fn_fDopplerPitch(param->stPos, param->stSpeed, micro->position, micro->speed);
  }
  // The factor is brought to 16.16 before the product, so 1.25 becomes 81920 and 65536 leaves the
  // pitch alone.
  out->rPitch = SND_fn_rMulRealRealSnd(Truncate(65536.0 * static_cast<double>(doppler)), param->rPitch);
  // Decibels become 16.16 too: -6.5 gives -425984. Added to a volume of -95 dB, the sum of -101.5
  // is held at -96.
  const int64_t attenuation = Truncate(65536.0 * static_cast<double>(SND_GetVolumeAttenuationFromRolloff(*param)));
  out->rVol = Floor96(int64_t{param->rVol} + attenuation);
  out->uPosition.lAngle = 0;
  if (out->ePositionFormat == SND_ePositionAngle) {
    out->uPosition.lAngle = angle;
  } else {
    out->uPosition.ucPan = pan;
    if (out->ePositionFormat == SND_ePositionPanDolby) out->uPosition.ucDolby = dolby;
  }
}

void SND_fn_vSndParToPrivSndPar(_SoundParam* param, _PrivateSoundParam* out, _tdePositionFormat format) {
  // Must come first: the converters read the format from out to decide which member of the union
  // to write. None of them fills stOccObst.
  out->ePositionFormat = format;
  if ((param->ulFlags & SND_C_PARAM_NO_POSITION) != 0) {
    Snd_ParConv_ConvertWithNoPosition(param, out);
  } else if (SND_GetNbMicros() != 0) {
    Snd_ParConv_ConvertWithOneMicro(param, out);
  } else {
    Snd_ParConv_ConvertWithNoMicro(param, out);
  }
}

void SND_fn_vBestConvertionForSndParToPrivSndPar(_SoundParam* param, _PrivateSoundParam* out, _tdePositionFormat format,
                                                 const _tdstBlockResourceMem* res, int32_t track) {
  const bool wideSample =
      res != nullptr && SndRes::Type(res) == SND_C_RES_SAMPLE && SND_fn_tdeGetResourceMaxNbChannel(*res) != 1;
  // Sources with several channels carry their own stereo image, so neither an angle nor a surround
  // value is computed for them.
  const bool wideTrack = IsWideTrack(res, track);
  if (wideSample || wideTrack) format = SND_ePositionPan;
  // A sound without position has only its pan, which the angle format would discard.
  if (format == SND_ePositionAngle && (param->ulFlags & SND_C_PARAM_NO_POSITION) != 0) format = SND_ePositionPan;
  SND_fn_vSndParToPrivSndPar(param, out, format);
  // Done after the conversion because it overrides the pan computed there. A wide sample whose
  // kStereoPan word is not 0 keeps that pan; a wide track is always centred.
  if ((wideSample && SndRes::Word(res, SndRes::Sample::kStereoPan) == 0) || wideTrack) out->uPosition.ucPan = 64;
  out->stOccObst = param->stOccObst;
}

// ---- Software occlusion and obstruction ----------------------------------------------------------

float SND_fn_fGetSWOccObstAttenuationdB(const SND_tdstOccObstParam* param) {
  if (param == nullptr) return 0.0f;
  Rulo::RuloProjectSettings* settings = Rulo::RuloProjectSettings::Instance();
  if (settings == nullptr) return 0.0f;
  float total = 0.0f;
  // The block holds 2 groups of 5 items: larger counts from the game are held to that.
  const uint32_t groups = std::min<uint32_t>(param->occlusionCount, 2);
  for (uint32_t g = 0; g < groups; ++g) {
    const SND_tdstOccObstParam::Occlusion& group = param->occlusions[g];
    float sum = 0.0f;
    const uint32_t count = std::min<uint32_t>(group.pairCount, 5);
    for (uint32_t k = 0; k < count; ++k) {
      const uint8_t* preset = settings->GetOcclusionPreset(group.pairs[k].presetId);
      // One unknown preset drops the whole result, including groups already summed and the
      // obstruction.
      if (preset == nullptr) return 0.0f;
      // The preset's record: its id, its kind (non-zero: the software filter renders it), its
      // attenuation in dB.
      host::ByteReader r(preset, Rulo::kOcclusionPresetSize, host::Endian::kBig);
      r.Skip(4);
      const uint32_t softwareFilter = r.U32();
      const float attenuation = r.F32();
      // What the software filter renders is left out here, or it would be applied twice.
      if (Rulo::Private::UsingSoftwareFilterOcclusion(static_cast<int32_t>(softwareFilter)) == 0)
        sum += attenuation * group.pairs[k].amount;
    }
    // The gain scales the whole group: a -12 dB preset at amount 0.5 adds -6, and a gain of 0.5
    // makes that -3.
    total += sum * group.gain;
  }
  if (Rulo::Private::UsingSoftwareFilterObstruction() == 0) {
    // The open share as a 16.16 percentage: obstruction 0.25 leaves 75 percent, 4915200.
    const float percent = 100.0f * (1.0f - param->obstruction) * 65536.0f;
    // Held inside the integer range before the conversion: the game's value is not checked.
    const float held = std::clamp(percent, -1.0f, 2147483520.0f);
    total += static_cast<float>(SND_fn_rConvertLinearVolume2dB(static_cast<int32_t>(held))) / 65536.0f;
  }
  return std::clamp(total, -96.0f, 0.0f);
}

void SND_fn_vApplySoftwareOccObst(_tdstSWOccObst* cache, _SoundParam* param) {
  if (cache == nullptr || param == nullptr) return;
  const SND_tdstOccObstParam& p = param->stOccObst;
  // The comparison covers both groups whole, even entries beyond the counts, so a change there
  // only costs a new computation. The project settings are not part of it: a change in them shows
  // only once the block changes.
  const bool same = p.occlusionCount == cache->ulNbOcclusions &&
                    std::memcmp(p.occlusions, cache->astOcclusions, sizeof p.occlusions) == 0 &&
                    std::fabs(p.obstruction - cache->fObstruction) <= 0.0001f;
  if (!same) {
    cache->rAttenuation = static_cast<int32_t>(SND_fn_fGetSWOccObstAttenuationdB(&p) * 65536.0f);
    cache->ulNbOcclusions = p.occlusionCount;
    std::memcpy(cache->astOcclusions, p.occlusions, sizeof p.occlusions);
    cache->fObstruction = p.obstruction;
  }
  // Changes the caller's volume in place, so a second call on the same parameters adds the
  // attenuation again.
  param->rVol += cache->rAttenuation;
  if (param->rVol < SND_C_VOLUME_SILENCE) param->rVol = SND_C_VOLUME_SILENCE;
}
