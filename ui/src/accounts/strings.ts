// The account screens' texts in both languages. They are shown in the language stored when the page
// loaded (`authLang`), read once; the workspace's own catalogue is strings/.
import type { Lang } from '../core';

export interface AuthStrings {
  loading: string;
  kidTab: string;
  parentTab: string;
  familyCode: string;
  yourName: string;
  pin: string;
  letsGo: string;
  loggingIn: string;
  kidFailed: string;
  email: string;
  password: string;
  signIn: string;
  createAccount: string;
  toCreate: string;
  toSignIn: string;
  signedUp: string;
  parentSetup: string;
  signOut: string;
  createNote: string;
  familyName: string;
  familyNamePlaceholder: string;
  createFamily: string;
  defaultFamilyName: string;
  kidsLogIn: string;
  noKids: string;
  addKidHeading: string;
  name: string;
  pinRule: string;
  addKid: string;
}

export const authStrings: Record<Lang, AuthStrings> = {
  en: {
    loading: 'Loading…',
    kidTab: "I'm a kid",
    parentTab: 'Parent',
    familyCode: 'Family code',
    yourName: 'Your name',
    pin: 'PIN',
    letsGo: "Let's go ▶",
    loggingIn: 'Logging in…',
    kidFailed: "Hmm, that didn't work. Check the code, name and PIN.",
    email: 'Email',
    password: 'Password',
    signIn: 'Sign in',
    createAccount: 'Create account',
    toCreate: 'New here? Create an account',
    toSignIn: 'Have an account? Sign in',
    signedUp: 'Account created. If email confirmation is on, check your inbox, then sign in.',
    parentSetup: 'Parent setup',
    signOut: 'Sign out',
    createNote: "Let's create your family. You'll add your kids next.",
    familyName: 'Family name',
    familyNamePlaceholder: 'The Haldens',
    createFamily: 'Create family',
    defaultFamilyName: 'My family',
    kidsLogIn: 'kids log in with this',
    noKids: 'No kids yet — add one below.',
    addKidHeading: 'Add a kid',
    name: 'Name',
    pinRule: 'PIN (6–8 digits)',
    addKid: 'Add kid',
  },
  zh: {
    loading: '加载中…',
    kidTab: '我是小朋友',
    parentTab: '家长',
    familyCode: '家庭码',
    yourName: '你的名字',
    pin: 'PIN',
    letsGo: '开始 ▶',
    loggingIn: '登录中…',
    kidFailed: '没成功,检查一下家庭码、名字和 PIN。',
    email: '邮箱',
    password: '密码',
    signIn: '登录',
    createAccount: '注册',
    toCreate: '第一次?注册一个',
    toSignIn: '已有账号?去登录',
    signedUp: '账号已创建。若开了邮箱确认,去收件箱确认后再登录。',
    parentSetup: '家长设置',
    signOut: '退出',
    createNote: '先建一个家庭,下一步添加小朋友。',
    familyName: '家庭名称',
    familyNamePlaceholder: '海登一家',
    createFamily: '创建家庭',
    defaultFamilyName: '我的家庭',
    kidsLogIn: '小朋友用它登录',
    noKids: '还没有小朋友 —— 在下面添加。',
    addKidHeading: '添加小朋友',
    name: '名字',
    pinRule: 'PIN(6–8 位数字)',
    addKid: '添加',
  },
};
