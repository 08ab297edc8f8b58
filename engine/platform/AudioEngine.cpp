/*
 * Logs audio requests and keeps the small state a player would hold, without making sound. Request
 * methods take m_mutex, hand their name and arguments to record and update flags or volumes, so
 * the log order is the order in which threads got the lock. Queries read under the same lock. The
 * instance pointer has a mutex of its own, held only while the singleton is made or deleted.
 */
#include "engine/platform/AudioEngine.h"

namespace engine {

namespace {
AudioEngine* g_audio = nullptr;
std::mutex g_instanceMutex;
}  // namespace

AudioEngine* AudioEngine::getInstance() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (!g_audio) g_audio = new AudioEngine();
  return g_audio;
}

// Pointers from earlier getInstance calls dangle after this. The next getInstance builds a new
// object with an empty log, no listener and effect ids from 1 again.
void AudioEngine::destroyInstance() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  delete g_audio;
  g_audio = nullptr;
}

// The caller must already hold m_mutex, which is not recursive, so locking here would deadlock.
// The listener gets a reference into m_vecCalls that a later push_back or clear can invalidate, so
// it must copy what it wants to keep.
void AudioEngine::record(const char* action, const char* path, bool loop, unsigned int id) {
  m_vecCalls.push_back(AudioCall{action, path ? path : "", loop, id});
  if (m_pListener) m_pListener(m_vecCalls.back());
}

void AudioEngine::setCallListener(void (*listener)(const AudioCall& call)) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_pListener = listener;
}

void AudioEngine::preloadBackgroundMusic(const char* path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  record("preloadBackgroundMusic", path);
}

void AudioEngine::playBackgroundMusic(const char* path, bool loop) {
  std::lock_guard<std::mutex> lock(m_mutex);
  record("playBackgroundMusic", path, loop);
  m_strMusic = path ? path : "";
  m_bMusicPlaying = true;
  m_bMusicPaused = false;
}

void AudioEngine::stopBackgroundMusic(bool releaseData) {
  std::lock_guard<std::mutex> lock(m_mutex);
  record("stopBackgroundMusic");
  m_bMusicPlaying = false;
  m_bMusicPaused = false;
}

void AudioEngine::pauseBackgroundMusic() {
  std::lock_guard<std::mutex> lock(m_mutex);
  record("pauseBackgroundMusic");
  // A pause with nothing playing is logged but sets no flag.
  if (m_bMusicPlaying) m_bMusicPaused = true;
}

void AudioEngine::resumeBackgroundMusic() {
  std::lock_guard<std::mutex> lock(m_mutex);
  record("resumeBackgroundMusic");
  // After a stop, a resume does not bring music back, since m_bMusicPlaying stays false.
  m_bMusicPaused = false;
}

void AudioEngine::rewindBackgroundMusic() {
  std::lock_guard<std::mutex> lock(m_mutex);
  record("rewindBackgroundMusic");
}

bool AudioEngine::isBackgroundMusicPlaying() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bMusicPlaying && !m_bMusicPaused;
}

float AudioEngine::getBackgroundMusicVolume() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_fMusicVolume;
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
  std::lock_guard<std::mutex> lock(m_mutex);
  record("setBackgroundMusicVolume");
  m_fMusicVolume = volume;
}

float AudioEngine::getEffectsVolume() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_fEffectsVolume;
}

void AudioEngine::setEffectsVolume(float volume) {
  std::lock_guard<std::mutex> lock(m_mutex);
  record("setEffectsVolume");
  m_fEffectsVolume = volume;
}

unsigned int AudioEngine::playEffect(const char* path, bool loop) {
  std::lock_guard<std::mutex> lock(m_mutex);
  unsigned int id = m_uNextEffectId++;
  // Unsigned overflow wraps to 0, which is skipped: with 32 bits, the call that returns 4294967295
  // leaves 1 as the next id.
  if (m_uNextEffectId == 0) m_uNextEffectId = 1;
  record("playEffect", path, loop, id);
  return id;
}

void AudioEngine::pauseEffect(unsigned int id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  record("pauseEffect", nullptr, false, id);
}

void AudioEngine::pauseAllEffects() {
  std::lock_guard<std::mutex> lock(m_mutex);
  record("pauseAllEffects");
}

void AudioEngine::resumeEffect(unsigned int id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  record("resumeEffect", nullptr, false, id);
}

void AudioEngine::resumeAllEffects() {
  std::lock_guard<std::mutex> lock(m_mutex);
  record("resumeAllEffects");
}

void AudioEngine::stopEffect(unsigned int id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  record("stopEffect", nullptr, false, id);
}

void AudioEngine::stopAllEffects() {
  std::lock_guard<std::mutex> lock(m_mutex);
  record("stopAllEffects");
}

void AudioEngine::preloadEffect(const char* path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  record("preloadEffect", path);
}

void AudioEngine::unloadEffect(const char* path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  record("unloadEffect", path);
}

// Volumes, the call log and the effect id counter survive this.
void AudioEngine::end() {
  std::lock_guard<std::mutex> lock(m_mutex);
  record("end");
  m_bMusicPlaying = false;
  m_bMusicPaused = false;
  m_strMusic.clear();
}

std::vector<AudioCall> AudioEngine::calls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The copy is made under the lock, so the caller can walk it while other threads go on
  // recording.
  return m_vecCalls;
}

std::vector<std::string> AudioEngine::callNames() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::string> names;
  for (const AudioCall& c : m_vecCalls) names.push_back(c.action);
  return names;
}

void AudioEngine::clearCalls() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_vecCalls.clear();
}

}  // namespace engine
