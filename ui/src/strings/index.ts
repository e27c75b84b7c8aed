export { en } from './en';
export { type QuickAction, runHint, type UiStrings, uiStrings } from './ui-strings';
export { zh } from './zh';
