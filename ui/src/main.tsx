import { render } from 'preact';

render(<div>Voltwise</div>, document.getElementById('app')!);
