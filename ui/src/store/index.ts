export { circuitOverrideKey, storageKeys } from './keys';
export {
  type KeyProtector,
  keyProtector,
  plainKeyProtector,
  setKeyProtector,
} from './key-protection';
export {
  clearAiSettings,
  deleteCourse,
  findCourse,
  listCourses,
  loadAiSettings,
  loadBoardId,
  loadChildProfile,
  loadCircuitOverride,
  loadLanguage,
  restoreOpenCourse,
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
