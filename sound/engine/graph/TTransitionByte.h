// The byte-stream transition: loops a multitrack stream whose tracks play on hardware stream voices.
// Each voice (a parent) pulls its track's encoded bytes through it from the child associated with that
// parent (the demultiplexer); the tool tells its owner when the end of the stream is near and when the
// first track has reached it (the owner restarts the stream inside that call), and when a track's data
// ends inside a pull it pulls again at once, so that the next pass continues in the same buffer.
#pragma once

#include <cstdint>

#include "sound/engine/graph/CTool.h"

class TTransitionByte : public CTool {
 public:
  typedef void (*Callback)(void* user);
  struct Channel {
    CTool* pChild;    // null until associated
    void* pvParent;   // the consumer's key; null until associated
    uint32_t bEndOfStream;
  };

  static int32_t Create_TTransitionByte(TTransitionByte** out, const _SND_tdstToolFormat& format, uint32_t channels);
  static void Destroy_TTransitionByte(TTransitionByte** p);
  ~TTransitionByte() override;

  // False for a channel outside the table.
  bool AssociateChildToParent(uint32_t channel, CTool* child, void* parent);
  void SetEffectiveTransitionCallback(Callback fn, void* user) {
    m_pfnEndOfStream = fn;
    m_pvEndOfStreamUser = user;
  }
  void SetImminentEndOfStreamingCallback(Callback fn, void* user) {
    m_pfnImminent = fn;
    m_pvImminentUser = user;
  }

  bool IsInputFormatValid(const _SND_tdstToolFormat& format) const override { return format.eSampleType == 2; }
  bool IsOutputFormatValid(const _SND_tdstToolFormat& format) const override { return format.eSampleType == 2; }
  int32_t AddChild(CTool* child) override;
  bool RemoveChild(int32_t id) override;
  bool ChangeChild(CTool* child, int32_t id) override;
  // The attached child's, else every associated channel's.
  bool Prepare() override;
  // A key that no channel is associated with is refused (-1).
  int32_t GetDataByte(_SND_tdstToolBufferByte* buffer, uint32_t* produced, void* key, int32_t flag) override;

  bool IsFirstEndOfStreamNotificationReceived() const;
  bool IsAllEndOfStreamNotificationReceived() const;
  void ClearAllEndOfStreamNotifications();
  void CallImminentEndOfStreamCallback();
  void CallEndOfStreamCallback();

  Callback m_pfnEndOfStream = nullptr;
  Callback m_pfnImminent = nullptr;
  void* m_pvEndOfStreamUser = nullptr;
  void* m_pvImminentUser = nullptr;
  uint32_t m_bImminentAnnounced = 0;
  uint32_t m_ulCapacity = 0;
  uint32_t m_ulNbChannels = 0;
  Channel* m_pChannels = nullptr;
  CTool* m_pChild = nullptr;
};
