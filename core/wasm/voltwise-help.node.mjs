// The offline checks' module for Node.js, with the same default export as voltwise-help.mjs (for
// aliases that stand in for the page's module).
export { createVoltwiseHelp as default } from './voltwise-core.node.mjs';
