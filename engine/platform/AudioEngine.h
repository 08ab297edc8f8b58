// AudioEngine: the audio stand-in. It plays nothing; it keeps the state a player would have
// (music playing/paused, effect ids) and records every call, so tests can check what the game
// asked for.
// Thread safety: any thread (Java threads pause and resume music directly).
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace engine {

struct AudioCall {
  std::string action;  // the method name, e.g. "playEffect"
  std::string path;    // the file, when the call names one
  bool loop = false;
  unsigned int id = 0;  // the effect id, when the call names or returns one
};

class AudioEngine {
 public:
  static AudioEngine* getInstance();
  static void destroyInstance();

  void preloadBackgroundMusic(const char* path);
  void playBackgroundMusic(const char* path, bool loop = false);
  void stopBackgroundMusic(bool releaseData = false);
  void pauseBackgroundMusic();
  void resumeBackgroundMusic();
  void rewindBackgroundMusic();
  bool willPlayBackgroundMusic() const { return true; }
  bool isBackgroundMusicPlaying() const;
  float getBackgroundMusicVolume() const;
  void setBackgroundMusicVolume(float volume);
  float getEffectsVolume() const;
  void setEffectsVolume(float volume);

  // Returns a new effect id (never 0).
  unsigned int playEffect(const char* path, bool loop = false);
  void pauseEffect(unsigned int id);
  void pauseAllEffects();
  void resumeEffect(unsigned int id);
  void resumeAllEffects();
  void stopEffect(unsigned int id);
  void stopAllEffects();
  void preloadEffect(const char* path);
  void unloadEffect(const char* path);
  // Stops music and effects and frees everything.
  void end();

  // Sees every call as it is recorded (the host's record file). It runs with the audio engine's
  // lock held, on the calling thread: it must not call back into the audio engine. Null: none.
  void setCallListener(void (*listener)(const AudioCall& call));

  std::vector<AudioCall> calls() const;
  // Only the action names, in order.
  std::vector<std::string> callNames() const;
  void clearCalls();

 private:
  AudioEngine() = default;
  void record(const char* action, const char* path = nullptr, bool loop = false, unsigned int id = 0);

  mutable std::mutex m_mutex;
  std::vector<AudioCall> m_vecCalls;
  void (*m_pListener)(const AudioCall& call) = nullptr;
  std::string m_strMusic;
  bool m_bMusicPlaying = false;
  bool m_bMusicPaused = false;
  float m_fMusicVolume = 1.0f;
  float m_fEffectsVolume = 1.0f;
  unsigned int m_uNextEffectId = 1;
};

}  // namespace engine
