export { circuitOverrideKey, storageKeys } from './keys';
export {
  type KeyProtector,
  keyProtector,
  plainKeyProtector,
  setKeyProtector,
} from './key-protection';
export {
  type AiChoice,
  clearAiSettings,
  deleteCourse,
  findCourse,
  listCourses,
  loadAiChoice,
  loadAiSettings,
  loadBoardId,
  loadChildProfile,
  loadCircuitOverride,
  loadLanguage,
  protectStoredKey,
  restoreOpenCourse,
  saveAiChoice,
  saveAiSettings,
  saveChildProfile,
  saveCircuitOverride,
  upsertCourse,
} from './learner-store';
export {
  type AiSettings,
  type ChildProfile,
  type Course,
  isCourseRecord,
  newCourseId,
} from './records';
export { LocalStorageAdapter, type StoragePort, setStorageAdapter, storage } from './storage-port';
export { SEALED_PREFIX, WebKeyProtector } from './web-key-protector';
export { onWriteRefused, removeItem, writeItem } from './writes';
